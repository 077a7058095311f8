#include "game/cache_cleaner_win.h"

#include <shlobj.h>

#include <cwchar>
#include <memory>
#include <new>

#include "site/messages.h"
#include "game/dir_listing.h"
#include "game/nt_file_win.h"
#include "toolkit/base/boundary_guard_win.h"

namespace qv::game {

namespace {

constexpr size_t kPathChars = MAX_PATH;  // 259 characters and the terminator

// One listing batch per folder level, on the heap: a folder of a few hundred entries is read in
// one call. Levels are bounded by the path limit (each adds at least two characters), so the
// buffers of a whole descent stay below 130 * 64 KiB.
constexpr ULONG kListingBytes = 64 * 1024;

// Deletes the listed entries of the folder behind the handle, depth first. folder_chars: the
// length of the folder's path; depth: the folder's depth below the one being emptied.
void EmptyFolder(const CacheCleanObserver* observer, HANDLE folder, size_t folder_chars, int depth);

// Deletes one listed entry of the folder behind parent. Whether it is entered and whether it is
// deleted is decided by what the entry's own handle says, compared with what the listing said.
// path_chars: the length the entry's path would have (folder, backslash, name).
void DeleteEntry(const CacheCleanObserver* observer, HANDLE parent, const wchar_t* name, const DirRecord& listed,
                 size_t path_chars, int depth) {
  const bool listed_link = (listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const bool listed_folder = (listed.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  ntfile::ChildKind kind = ntfile::ChildKind::kAny;
  if (!listed_link) kind = listed_folder ? ntfile::ChildKind::kFolder : ntfile::ChildKind::kFile;
  if (observer && observer->before_open) observer->before_open(observer->context, depth, name, listed.name_units);

  HANDLE child = ntfile::OpenChild(parent, name, listed.name_units, kind);
  if (!child) return;
  ntfile::Identity seen;
  if (ntfile::QueryIdentity(child, &seen)) {
    const bool seen_link = (seen.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool seen_folder = (seen.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!seen_folder && seen.links > 1) {
      // A file with a second name somewhere is not the cache's alone (a browser cache never
      // makes hard links). Deleting it through this handle could also remove a name outside the
      // folder: Wine carries the deletion out by the path worked out at the open, and once a
      // folder above was swapped for a link that path leads outside. So it stays, and the
      // observer is told.
      if (observer && observer->left_linked)
        observer->left_linked(observer->context, depth, name, listed.name_units, seen.links);
    } else if (seen_link) {
      // The handle is the link itself (Windows opens a link so): remove it as a link, never
      // look behind it, whatever the listing said. Windows only: under Wine a handle opened at
      // a link is its target, so a link never reaches this branch there and stays (below).
      ntfile::MarkForDeletion(child);
    } else if (listed_link || seen.file_id != listed.file_id || seen_folder != listed_folder) {
      // Not the object that was listed: a link the open went through (Wine opens a link's
      // target, with the target's id, and a listed link shows no reparse flag through its
      // handle), or an entry swapped since the listing. Deleting through this handle could reach
      // outside the folder, so it stays.
    } else if (seen_folder) {
      // The subfolder's pattern "path\*" must fit the path limit, or it is not listed; an empty
      // folder goes all the same, a full one stays.
      if (path_chars + 2 < kPathChars) EmptyFolder(observer, child, path_chars, depth);
      ntfile::MarkForDeletion(child);
    } else {
      ntfile::MarkForDeletion(child);
    }
  }
  CloseHandle(child);
}

void EmptyFolder(const CacheCleanObserver* observer, HANDLE folder, size_t folder_chars, int depth) {
  std::unique_ptr<uint64_t[]> storage(new (std::nothrow) uint64_t[kListingBytes / sizeof(uint64_t)]);
  if (!storage) return;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(storage.get());
  for (;;) {
    const size_t got = ntfile::ReadListing(folder, storage.get(), kListingBytes);
    if (got == 0) return;
    DirListingReader reader(bytes, got);
    DirRecord entry;
    while (reader.Next(&entry)) {
      if (!IsChildName(bytes, entry)) continue;
      // The entry's path, folder + "\" + name, must fit in 259 characters.
      if (entry.name_units > kPathChars - 2 - folder_chars) continue;
      const wchar_t* name = reinterpret_cast<const wchar_t*>(bytes + entry.name_offset);
      DeleteEntry(observer, folder, name, entry, folder_chars + 1 + entry.name_units, depth + 1);
    }
    if (reader.Error() != DirListingError::kNone) return;
  }
}

}  // namespace

void DeleteFolderContents(const wchar_t* folder) { DeleteFolderContents(folder, nullptr); }

void DeleteFolderContents(const wchar_t* folder, const CacheCleanObserver* observer) {
  // The search pattern "folder\*" of the folder must fit in 259 characters.
  const size_t chars = wcslen(folder);
  if (chars + 2 >= kPathChars) return;
  HANDLE handle = ntfile::OpenFolder(folder);
  if (!handle) return;
  EmptyFolder(observer, handle, chars, 0);
  CloseHandle(handle);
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

void CCacheThread::StartUnlessRunning(HWND hwnd) {
  if (!m_hCacheThread) m_hCacheThread = StartCacheThread(hwnd);
}

void CCacheThread::Close() {
  if (m_hCacheThread) {
    CloseHandle(m_hCacheThread);
    m_hCacheThread = nullptr;
  }
}

}  // namespace qv::game
