#include "game/cache_cleaner_win.h"

#include <shlobj.h>

#include <cstring>
#include <cwchar>

#include "app/messages.h"
#include "toolkit/win/boundary_guard.h"

namespace {

constexpr size_t kPathChars = MAX_PATH;  // 259 characters and the terminator

// Writes folder + "\" + tail into out; false when that does not fit in kPathChars.
bool JoinPath(wchar_t (&out)[kPathChars], const wchar_t* folder, const wchar_t* tail) {
  const size_t a = wcslen(folder), b = wcslen(tail);
  if (a + 1 + b + 1 > kPathChars) return false;
  std::memcpy(out, folder, a * sizeof(wchar_t));
  out[a] = L'\\';
  std::memcpy(out + a + 1, tail, (b + 1) * sizeof(wchar_t));
  return true;
}

}  // namespace

void DeleteFolderContents(const wchar_t* folder) {
  wchar_t pattern[kPathChars];
  if (!JoinPath(pattern, folder, L"*")) return;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(pattern, &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0) continue;
    wchar_t path[kPathChars];
    if (!JoinPath(path, folder, entry.cFileName)) continue;
    const DWORD attrs = entry.dwFileAttributes;
    if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
      // A link: remove the link itself and never look behind it, so nothing outside the cache
      // folder is deleted.
      if (attrs & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(path);
      else
        DeleteFileW(path);
    } else if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
      DeleteFolderContents(path);
      RemoveDirectoryW(path);
    } else {
      DeleteFileW(path);
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

namespace {
DWORD CacheThreadWork(LPVOID param) {
  HWND window = static_cast<HWND>(param);
  wchar_t cache[kPathChars] = {};
  if (SHGetSpecialFolderPathW(nullptr, cache, CSIDL_INTERNET_CACHE, FALSE)) DeleteFolderContents(cache);
  PostMessageW(window, WM_CACHE_CLEARED, 0, 0);
  return 0;
}

}  // namespace

// No exception leaves the thread: it would end the process.
DWORD WINAPI CacheThreadProc(LPVOID param) {
  return qv::boundary::GuardThread([param] { return CacheThreadWork(param); });
}

HANDLE StartCacheThread(HWND hwnd) { return CreateThread(nullptr, 0, CacheThreadProc, hwnd, 0, nullptr); }
