/*
 * Turns the address into one quoted argument and passes it to the shell; a null address counts as
 * empty.
 */
#include "app/shell_open_win.h"

#include <shellapi.h>

#include <string>

#include "app/command_line.h"
#include "toolkit/base/wide.h"

HINSTANCE OpenInInternetExplorer(const wchar_t* address, int showCommand) {
  std::u16string parameters = QuoteCommandLineArgument(U(address ? address : L""));
  return ShellExecuteW(nullptr, L"open", L"IEXPLORE", W(parameters.c_str()), nullptr, showCommand);
}
