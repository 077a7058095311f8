/*
 * Turns font descriptions into GDI fonts for one window at one scale, and owns the handles.
 * Declared fonts are created as soon as they are set, while the default font waits for its first
 * request and then serves every number without a usable font. Both start from the stock GUI font
 * and change only some of its fields. A change of scale discards both kinds and rebuilds the
 * declared ones from their kept descriptions.
 */
#include "toolkit/win/font_table.h"

#include "toolkit/base/wide.h"
#include "toolkit/layout/window_scale.h"

namespace {

// The Windows major version: RtlGetVersion (ntdll of Windows 2000 and later, loaded by name because
// the import libraries do not all carry it) reports the true version; GetVersionExW is the fallback.
DWORD WindowsMajorVersion() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW vi = {};
  vi.dwOSVersionInfoSize = sizeof vi;
  if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
    auto fn = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (fn && fn(&vi) == 0) return vi.dwMajorVersion;
  }
  vi.dwOSVersionInfoSize = sizeof vi;
  if (GetVersionExW(&vi)) return vi.dwMajorVersion;
  // With no version to be had, 5 makes StandardFace choose its older face.
  return 5;
}

// The screen's DPI (the one stock objects are made for).
int SystemDpi() {
  // Asked once per process. The result is always positive, which GetDefaultHandle relies on when
  // it divides by it.
  static const int dpi = [] {
    int d = 0;
    if (HDC screen = GetDC(nullptr)) {
      d = GetDeviceCaps(screen, LOGPIXELSY);
      ReleaseDC(nullptr, screen);
    }
    return d > 0 ? d : qv::layout::kBaseDpi;
  }();
  return dpi;
}

}  // namespace

namespace qv::win {

const wchar_t* CFontTable::StandardFace() {
  static const DWORD major = WindowsMajorVersion();
  return major > 5 ? L"微软雅黑" : L"宋体";
}

std::wstring CFontTable::FaceFor(const UiFontDesc& desc) {
  if (desc.size <= 10) return qv::ToWide(desc.face);
  return StandardFace();
}

LOGFONTW CFontTable::LogFor(const UiFontDesc& desc, qv::layout::UiScale scale) {
  LOGFONTW lf = {};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  std::wstring face = FaceFor(desc);
  lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  // A negative height asks GDI for the character height without internal leading; a positive one
  // would mean the cell height.
  lf.lfHeight = -qv::layout::ScaleFontSize(desc.size, scale);
  if (desc.bold) lf.lfWeight += 700;
  lf.lfItalic = desc.italic ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  return lf;
}

// Leaves the default font alone, so its handle survives a SetFonts call; handles of declared fonts
// do not.
void CFontTable::DeleteDeclared() {
  for (FontEntry& f : m_fonts)
    if (f.hFont) DeleteObject(f.hFont);
  m_fonts.clear();
}

void CFontTable::Clear() {
  DeleteDeclared();
  if (m_hDefaultFont) DeleteObject(m_hDefaultFont);
  m_hDefaultFont = nullptr;
}

void CFontTable::SetScale(qv::layout::UiScale scale) {
  if (scale == m_scale) return;
  m_scale = scale;
  // The descriptions are copied out first because Clear empties m_fonts.
  std::vector<UiFontDesc> descs;
  for (const FontEntry& f : m_fonts) descs.push_back(f.desc);
  Clear();
  SetFonts(descs);
}

void CFontTable::SetFonts(const std::vector<UiFontDesc>& fonts) {
  DeleteDeclared();
  for (const UiFontDesc& d : fonts) {
    LOGFONTW lf = LogFor(d, m_scale);
    // An entry is added even if creation fails and the handle is null, so later fonts keep their
    // numbers; GetHandle then gives the default font.
    m_fonts.push_back(FontEntry{d, CreateFontIndirectW(&lf)});
  }
}

HFONT CFontTable::GetDefaultHandle() {
  if (!m_hDefaultFont) {
    LOGFONTW lf = {};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lstrcpynW(lf.lfFaceName, L"微软雅黑", LF_FACESIZE);
    lf.lfCharSet = DEFAULT_CHARSET;
    if (!m_scale.IsOne() || SystemDpi() != qv::layout::kBaseDpi) {
      // The stock font is made at the system DPI; the window's font is at the window's scale.
      const int height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
      const int system = SystemDpi();
      // Rescales from the system DPI to the window's. With a system DPI of 120, a stock height of
      // -14 and a window at 144, MulDiv(14, 144, 120) rounds 16.8 to 17 and the height becomes
      // -17.
      const int scaled = system == qv::layout::kBaseDpi ? qv::layout::ScaleFontSize(height, m_scale)
                                                        : MulDiv(height, m_scale.dpi, system);
      lf.lfHeight = lf.lfHeight < 0 ? -scaled : scaled;
    }
    m_hDefaultFont = CreateFontIndirectW(&lf);
  }
  return m_hDefaultFont;
}

HFONT CFontTable::GetHandle(int index) {
  if (index >= 0 && size_t(index) < m_fonts.size() && m_fonts[size_t(index)].hFont) return m_fonts[size_t(index)].hFont;
  return GetDefaultHandle();
}

// The pointer goes into m_fonts, so it holds only until the fonts are next replaced, rescaled or
// cleared.
const UiFontDesc* CFontTable::GetDesc(int index) const {
  if (index < 0 || size_t(index) >= m_fonts.size()) return nullptr;
  return &m_fonts[size_t(index)].desc;
}

}  // namespace qv::win
