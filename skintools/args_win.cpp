/*
 * Sets both output streams to binary, then converts the process's wide command line to UTF-8,
 * because argv holds ANSI text that can lose characters.
 */
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "toolkit/base/utf8.h"
#include "toolkit/base/wide.h"
#include "skintools/args.h"

namespace qv::skintools {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  int n = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
  // Falls back to argv unconverted when splitting fails.
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(Utf16ToUtf8(qv::AsUtf16(wide[i])));
  }
  LocalFree(wide);
  return out;
}

}  // namespace qv::skintools
