// The quoting of an address read back by Windows' own CommandLineToArgvW.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>

#include "site/command_line.h"
#include "toolkit/base/wide.h"

using namespace qv::site;

namespace {

TEST(QuoteCommandLineArgumentWin, CommandLineToArgvReadsOneEqualArgument) {
  const wchar_t* hostile[] = {
      L"http://127.0.0.1/pay.html",
      L"http://a/b c",
      L"http://a/b\tc",
      L"\" -k \"",
      L"-private http://x/",
      L"a\\\"b",
      L"a\\\\\"b",
      L"trailing\\",
      L"trailing\\\\",
      L"",
      L"\"\"",
  };
  for (const wchar_t* text : hostile) {
    // A program name has to come first: CommandLineToArgvW reads argv[0] by simpler rules that
    // know no backslash escapes, so only a later argument exercises the quoting.
    std::wstring line = L"IEXPLORE.EXE " + qv::ToWide(QuoteCommandLineArgument(qv::AsUtf16(text)));
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
    ASSERT_NE(argv, nullptr);
    EXPECT_EQ(argc, 2) << "line: " << std::string(line.begin(), line.end());
    // With any other count, argv[1] might not exist.
    if (argc == 2) {
      EXPECT_STREQ(argv[1], text);
    }
    // The array and its strings are one block, released by this one call.
    LocalFree(argv);
  }
}

}  // namespace
