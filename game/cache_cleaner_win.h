// The cache cleaner thread of the game window: empties the current user's browser cache folder
// and posts WM_CACHE_CLEARED to the game window.
#pragma once

#include <windows.h>

#include <cstddef>

namespace qv::game {

// Thread routine; param is the game window's native handle. Empties the folder the shell names
// for CSIDL_INTERNET_CACHE (nothing when the shell names none), then posts WM_CACHE_CLEARED
// (0, 0) to the window in both cases. Exit code 0.
DWORD WINAPI CacheThreadProc(LPVOID param);

// Starts CacheThreadProc for hwnd; the caller owns the returned handle (null on failure) and
// closes it once.
HANDLE StartCacheThread(HWND hwnd);

// The game window's cache cleaner: at most one clean at a time, whose thread handle this object
// alone owns and closes once (on the clean's report or with the object); a clean still running is
// never waited for.
class CCacheThread {
 public:
  CCacheThread() = default;
  ~CCacheThread() { Close(); }
  CCacheThread(const CCacheThread&) = delete;
  CCacheThread& operator=(const CCacheThread&) = delete;

  // Starts a clean for hwnd unless one runs; when the thread cannot be created nothing runs and
  // the next call tries again.
  void StartUnlessRunning(HWND hwnd);
  // The clean has reported (WM_CACHE_CLEARED): its handle is closed.
  void Close();
  // The running clean's thread, null when none runs.
  HANDLE Handle() const { return m_hCacheThread; }

 private:
  HANDLE m_hCacheThread = nullptr;
};

// Told by the cleaner of each entry it is about to open, after the entry's folder was listed
// and before the entry is opened (for a subfolder: before the descent into it). depth is 1 for
// an entry of the folder being emptied, 2 one level down, and so on; name is the entry's name
// (units UTF-16 code units, not terminated). The launcher passes none; tests use it to change
// the tree at that moment.
// left_linked is told of each file left in place because it has more than one name: its link
// count, read from its own handle, is links (above 1). depth and name as for before_open.
struct CacheCleanObserver {
  void (*before_open)(void* context, int depth, const wchar_t* name, size_t units) = nullptr;
  void (*left_linked)(void* context, int depth, const wchar_t* name, size_t units, unsigned links) = nullptr;
  void* context = nullptr;
};

// Deletes every file and subfolder inside folder (no trailing backslash), depth first, in the
// order the folders list them; the folder itself stays. Entry paths longer than 259 characters
// (folder, backslash, name) are never touched, and a folder whose pattern "folder\*" would pass
// 259 characters is not listed. What cannot be deleted stays without a report.
// Everything below folder is reached through handles, each child opened relative to its
// folder's handle without following links, and deleted through its own handle. A subfolder is
// entered only when its handle shows a folder without the reparse flag and with the file id of
// the listing; a link (junction, symbolic link, mount point) is never entered: where the handle
// is the link itself it is removed, its target is left alone. An entry that changed between
// the listing and its opening is left in place, and so is every file whose handle shows more
// than one name (a hard link): the observer's left_linked is told of it.
void DeleteFolderContents(const wchar_t* folder);
void DeleteFolderContents(const wchar_t* folder, const CacheCleanObserver* observer);

}  // namespace qv::game
