// The fonts a layout declares, as GDI fonts, and the window's default font (internal to the
// toolkit's window side; one per control manager).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "toolkit/layout/controls.h"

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
  // GDI font of a declared number; the default font for −1 or a number that names none.
  HFONT GetHandle(int index);
  // The window's default font: face "微软雅黑", the rest from DEFAULT_GUI_FONT; made at first use.
  HFONT GetDefaultHandle();
  // The description of a declared font, or null.
  const UiFontDesc* GetDesc(int index) const;
  int GetCount() const { return int(m_fonts.size()); }

  // The face a declared font is created with: its own for size ≤ 10, else the standard face.
  static std::wstring FaceFor(const UiFontDesc& desc);
  // "微软雅黑" on Windows whose major version is above 5, "宋体" before.
  static const wchar_t* StandardFace();
  // The LOGFONTW a declared font is created from.
  static LOGFONTW LogFor(const UiFontDesc& desc);

 private:
  struct FontEntry {
    UiFontDesc desc;
    HFONT hFont = nullptr;
  };
  void DeleteDeclared();

  std::vector<FontEntry> m_fonts;
  HFONT m_hDefaultFont = nullptr;
};

}  // namespace qv::win
