// UTF-16 text on Windows: the portable code spells it char16_t, Win32 spells it wchar_t.
#pragma once
#include <string>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 code units");

inline const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
inline const char16_t* U(const wchar_t* s) { return reinterpret_cast<const char16_t*>(s); }
inline std::wstring ToW(const std::u16string& s) { return std::wstring(W(s.c_str()), s.size()); }
inline std::u16string ToU(const std::wstring& s) { return std::u16string(U(s.c_str()), s.size()); }
