/*
 * Rebuilds the program's arguments as UTF-8 from the wide command line, because argv comes in the
 * ANSI code page and can lose characters; it also switches stdout and stderr to binary, so that
 * "\n" is written without a carriage return.
 */
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "tools/skintools/args.h"

namespace qv::skintools {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  int n = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    int len = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    // The length counts the terminator: "abc" gives 4 and a string of 3, an empty argument gives 1
    // and stays empty.
    std::string s(len > 0 ? size_t(len - 1) : 0, '\0');
    if (len > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &s[0], len, nullptr, nullptr);
    out.push_back(s);
  }
  LocalFree(wide);
  return out;
}

}  // namespace qv::skintools
