// The fonts a layout declares, as GDI fonts, and the window's default font (internal to the
// toolkit's window side; one per control manager).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "toolkit/layout/controls.h"
#include "toolkit/layout/scale.h"

namespace qv::win {

class CFontTable {
 public:
  CFontTable() = default;
  ~CFontTable() { Clear(); }
  CFontTable(const CFontTable&) = delete;
  CFontTable& operator=(const CFontTable&) = delete;

  // Replaces the declared fonts (numbered from 0) and creates their GDI fonts at once; the fonts
  // of the previous set are deleted.
  void SetFonts(const std::vector<UiFontDesc>& fonts);
  // Deletes every font, the default font included.
  void Clear();
  // The scale the fonts are made at (96 until set). A new scale deletes the fonts of the old one
  // (the default font included) and creates the declared ones again at the new scale.
  void SetScale(qv::layout::UiScale scale);
  qv::layout::UiScale GetScale() const { return m_scale; }
  // GDI font of a declared number; the default font for −1 or a number that names none.
  HFONT GetHandle(int index);
  // The window's default font: face "微软雅黑", the rest from DEFAULT_GUI_FONT (its height, which is
  // at the system DPI, taken to the table's scale); made at first use.
  HFONT GetDefaultHandle();
  // The description of a declared font, or null.
  const UiFontDesc* GetDesc(int index) const;
  int GetCount() const { return int(m_fonts.size()); }

  // The face a declared font is created with: its own for size ≤ 10, else the standard face (decided
  // on the unscaled size, so a window draws with the same faces at every scale).
  static std::wstring FaceFor(const UiFontDesc& desc);
  // "微软雅黑" on Windows whose major version is above 5, "宋体" before.
  static const wchar_t* StandardFace();
  // The LOGFONTW a declared font is created from at a scale: height −ScaleFontSize(size, scale).
  static LOGFONTW LogFor(const UiFontDesc& desc, qv::layout::UiScale scale = {});

 private:
  struct FontEntry {
    UiFontDesc desc;
    HFONT hFont = nullptr;
  };
  void DeleteDeclared();

  std::vector<FontEntry> m_fonts;
  HFONT m_hDefaultFont = nullptr;
  qv::layout::UiScale m_scale;
};

}  // namespace qv::win
