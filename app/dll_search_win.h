// Where the process may load DLLs from.
#pragma once
#include <windows.h>

namespace qv::app {

// Restricts the DLL search of later loads to the system folder, so a DLL planted beside the
// exe (in a download folder, say) is never picked up. Uses SetDefaultDllDirectories where
// Windows has it (Windows 8, and Windows 7 / Vista with KB2533623); elsewhere it removes the
// current directory from the search with SetDllDirectoryW(L"") (Windows XP SP1 and later).
void RestrictDllSearchToSystemFolder();

}  // namespace qv::app
