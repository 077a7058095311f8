// UTF-16 text on Windows: the portable code spells it char16_t, Win32 spells it wchar_t.
#pragma once
#include <string>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 code units");

namespace qv {

// The same code units seen as Win32's wchar_t text, and back as the portable char16_t text.
inline const wchar_t* AsWide(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
inline const char16_t* AsUtf16(const wchar_t* s) { return reinterpret_cast<const char16_t*>(s); }
// Copies between the two string types.
inline std::wstring ToWide(const std::u16string& s) { return std::wstring(AsWide(s.c_str()), s.size()); }
inline std::u16string ToUtf16(const std::wstring& s) { return std::u16string(AsUtf16(s.c_str()), s.size()); }

}  // namespace qv
