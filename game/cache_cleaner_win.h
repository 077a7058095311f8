// The cache cleaner thread of the game window: empties the current user's browser cache folder
// and posts WM_CACHE_CLEARED to the game window.
#pragma once

#include <windows.h>

// Thread routine; param is the game window's native handle. Empties the folder the shell names
// for CSIDL_INTERNET_CACHE (nothing when the shell names none), then posts WM_CACHE_CLEARED
// (0, 0) to the window in both cases. Exit code 0.
DWORD WINAPI CacheThreadProc(LPVOID param);

// Starts CacheThreadProc for hwnd; the caller owns the returned handle (null on failure) and
// closes it once.
HANDLE StartCacheThread(HWND hwnd);

// Deletes every file and subfolder inside folder (no trailing backslash), depth first; the
// folder itself stays. Paths longer than 259 characters are not built and their entries stay.
// What cannot be deleted stays without a report. A reparse point (junction, symbolic link,
// mount point) is never entered: the link itself is removed, its target is left alone.
void DeleteFolderContents(const wchar_t* folder);
