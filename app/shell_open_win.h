// Opening a web address in Internet Explorer.
#pragma once
#include <windows.h>

// ShellExecuteW with no owner window, verb "open", file "IEXPLORE", the address as the one
// quoted parameter and no directory. The address may come from a web page: it is passed as
// exactly one argument, so it can never add switches or further arguments. The result is
// returned for the callers' hooks; nobody looks at it.
HINSTANCE OpenInInternetExplorer(const wchar_t* address, int showCommand);
