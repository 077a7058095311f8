// The cache cleaner on the Wine prefix's real browser cache folder: generated trees, entries
// that cannot be deleted, paths at the 260-character limit, links out of the folder, the message.
#include "game/cache_cleaner_win.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site/messages.h"
#include "testing/testsupport/win_test_util.h"
#include "testing/testsupport/wine_differs.h"

using namespace qv::game;

namespace {

// Asks the shell for CSIDL_INTERNET_CACHE with the same call the cleaner's thread makes, so tests
// and thread work on the same folder. The FALSE means the folder is not created when it is
// missing; an empty result makes SetUp fail.
std::wstring CacheFolder() {
  wchar_t path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_INTERNET_CACHE, FALSE)) return std::wstring();
  return path;
}

std::string Narrow(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Paths here may pass 259 characters, so they go through the "\\?\" form.
std::wstring Long(const std::wstring& path) { return L"\\\\?\\" + path; }
bool Exists(const std::wstring& path) { return GetFileAttributesW(Long(path).c_str()) != INVALID_FILE_ATTRIBUTES; }
// A failed ASSERT here ends only this helper, not the calling test, which goes on and fails at its
// later checks.
void MakeDir(const std::wstring& path) { ASSERT_TRUE(CreateDirectoryW(Long(path).c_str(), nullptr)) << Narrow(path); }
// The handle is opened without any sharing, so it has to be closed before the cleaner runs, or the
// file could not be opened for deletion.
void MakeFile(const std::wstring& path, DWORD attrs = FILE_ATTRIBUTE_NORMAL) {
  HANDLE h = CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attrs, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << Narrow(path) << " error " << GetLastError();
  DWORD written = 0;
  WriteFile(h, "cache", 5, &written, nullptr);
  CloseHandle(h);
}

// Removes what a test left, whatever the attributes.
void Scrub(const std::wstring& path) {
  // Read before the reset below: the saved value tells whether anything is there and whether it is
  // a folder.
  const DWORD attrs = GetFileAttributesW(Long(path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return;
  // Windows refuses to delete a read-only file, such as the readonly.txt one test leaves behind,
  // until the attribute is cleared.
  SetFileAttributesW(Long(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(Long(path).c_str());
    return;
  }
  WIN32_FIND_DATAW e;
  HANDLE f = FindFirstFileW(Long(path + L"\\*").c_str(), &e);
  if (f != INVALID_HANDLE_VALUE) {
    do {
      // The listing also names the folder itself and its parent; recursing into those would leave
      // the tree being removed.
      if (wcscmp(e.cFileName, L".") && wcscmp(e.cFileName, L"..")) Scrub(path + L"\\" + e.cFileName);
    } while (FindNextFileW(f, &e));
    // Closed before the removal below, since an open search handle can keep a folder from going
    // away.
    FindClose(f);
  }
  RemoveDirectoryW(Long(path).c_str());
}

class GameCacheCleaner : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test builds paths on an empty
  // m_strCache.
  void SetUp() override {
    m_strCache = CacheFolder();
    ASSERT_FALSE(m_strCache.empty()) << "the shell names no browser cache folder";
    ASSERT_TRUE(Exists(m_strCache));
  }
  std::wstring m_strCache;
};

// Runs first: the fixture game_cache_links made the links before this exe started, and the
// later tests empty the whole cache folder.
TEST_F(GameCacheCleaner, FolderLinksAreNeverEnteredAndTheirTargetsSurvive) {
  const std::wstring outside = L"C:\\qv_cache_outside";
  const std::wstring link_dir = m_strCache + L"\\qv_link_dir";
  WIN32_FIND_DATAW e;
  // Without a wildcard the search returns the directory entry of the link itself, so its reparse
  // flag can be checked below.
  HANDLE f = FindFirstFileW(link_dir.c_str(), &e);
  ASSERT_NE(f, INVALID_HANDLE_VALUE) << "no link: run through ctest (fixture game_cache_links)";
  FindClose(f);
  // Both flags are required: with a plain folder in its place the test would pass without ever
  // trying a link.
  EXPECT_EQ(e.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
      << "attributes 0x" << std::hex << e.dwFileAttributes;

  DeleteFolderContents(m_strCache.c_str());

  // Looked up by its own path and not through the link, so the check holds whether or not the link
  // is still there.
  EXPECT_TRUE(Exists(outside + L"\\sentinel.txt")) << "the link's target is left alone";
  EXPECT_TRUE(Exists(outside + L"\\inner\\inner.txt"));
  EXPECT_TRUE(Exists(m_strCache));
  {
    QV_EXPECT_WINE_DIFFERS(
        "a handle opened at a link is the link's target (attributes 0x10, no reparse flag; the listing gives the "
        "link the target's id), so the cleaner, which deletes a link only through a handle that is the link, "
        "leaves it, and the folder holding the second link with it");
    EXPECT_FALSE(Exists(link_dir)) << "the link itself is removed";
    EXPECT_FALSE(Exists(m_strCache + L"\\qv_links_sub")) << "a link one level down is removed with its folder";
  }
}

TEST_F(GameCacheCleaner, DeletesTheGeneratedTreeAndKeepsTheFolder) {
  const std::wstring root = m_strCache + L"\\qv_tree";
  MakeDir(root);
  MakeFile(root + L"\\index.dat");
  MakeDir(root + L"\\Content.IE5");
  MakeDir(root + L"\\Content.IE5\\ABCD1234");
  MakeFile(root + L"\\Content.IE5\\ABCD1234\\page[1].htm");
  // Hidden and system attributes must not stop a deletion, unlike the read-only one in the next
  // test.
  MakeFile(root + L"\\Content.IE5\\ABCD1234\\hidden.js", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  MakeDir(root + L"\\Content.IE5\\empty");
  MakeDir(root + L"\\a");
  MakeDir(root + L"\\a\\b");
  MakeDir(root + L"\\a\\b\\c");
  MakeFile(root + L"\\a\\b\\c\\deep.png");
  MakeFile(m_strCache + L"\\qv_top.txt");
  MakeFile(m_strCache + L"\\\u6e38\u620f.bin");

  DeleteFolderContents(m_strCache.c_str());

  // Checking qv_tree alone covers everything inside it, because a folder can only be removed once
  // it is empty.
  for (const wchar_t* gone : {L"\\qv_tree", L"\\qv_top.txt", L"\\\u6e38\u620f.bin"})
    EXPECT_FALSE(Exists(m_strCache + gone)) << Narrow(gone);
  EXPECT_TRUE(Exists(m_strCache)) << "the cache folder itself stays";
}

TEST_F(GameCacheCleaner, EntriesThatCannotBeDeletedStayAndTheRestGoes) {
  const std::wstring root = m_strCache + L"\\qv_keep";
  MakeDir(root);
  MakeFile(root + L"\\readonly.txt", FILE_ATTRIBUTE_READONLY);
  MakeFile(root + L"\\plain.txt");
  MakeFile(root + L"\\open.txt");
  MakeFile(m_strCache + L"\\qv_after.txt");
  // Leaving out FILE_SHARE_DELETE is what blocks the cleaner: opening the file for deletion then
  // fails with a sharing violation.
  HANDLE held = CreateFileW((root + L"\\open.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  DeleteFolderContents(m_strCache.c_str());

  EXPECT_TRUE(Exists(root + L"\\readonly.txt")) << "read-only file";
  EXPECT_TRUE(Exists(root + L"\\open.txt")) << "file held open without share-delete";
  EXPECT_FALSE(Exists(root + L"\\plain.txt"));
  EXPECT_TRUE(Exists(root)) << "its folder is not empty, so it stays";
  EXPECT_FALSE(Exists(m_strCache + L"\\qv_after.txt")) << "the clean goes on after a failure";
  // Must come before Scrub, which could not delete open.txt, nor then its folder, while this
  // handle is open.
  CloseHandle(held);
  Scrub(root);
}

// Builds a folder chain under base whose path is exactly length characters long.
std::wstring ChainOfLength(const std::wstring& base, size_t length) {
  std::wstring path = base;
  CreateDirectoryW(Long(path).c_str(), nullptr);
  // Each round adds a backslash and a name of at most 60 characters. With 62 characters to go, a
  // 60-character name would leave room for a lone backslash, so the name shrinks to 59 and the
  // last round adds "\d". A base just one character short would overshoot by one, which the
  // callers' size checks catch.
  while (path.size() < length) {
    size_t step = std::min<size_t>(60, length - path.size() - 1);
    if (length - path.size() - 1 - step == 1) --step;  // keep room for a last "\x"
    if (step == 0) step = 1;
    path += L"\\" + std::wstring(step, L'd');
    CreateDirectoryW(Long(path).c_str(), nullptr);
  }
  return path;
}

TEST_F(GameCacheCleaner, PathsAtTheLengthLimit) {
  const std::wstring root = m_strCache + L"\\qv_long";
  MakeDir(root);
  // Entry paths of 259 characters are built, 260 are not.
  const std::wstring folder = ChainOfLength(root + L"\\f", 200);
  ASSERT_EQ(folder.size(), 200u);
  // 200 for the folder, 1 for the backslash and 58 for the name make 259. The cleaner allows names
  // up to 260 - 2 - 200 = 58 units here, so the 59 of too_long are skipped.
  const std::wstring fits = folder + L"\\" + std::wstring(259 - 201, L'a');
  const std::wstring too_long = folder + L"\\" + std::wstring(260 - 201, L'b');
  ASSERT_EQ(fits.size(), 259u);
  ASSERT_EQ(too_long.size(), 260u);
  MakeFile(fits);
  MakeFile(too_long);
  // A folder of 257 characters: its pattern "\*" makes 259 and fits; one of 258 does not.
  const std::wstring pattern_fits = ChainOfLength(root + L"\\p", 257);
  const std::wstring pattern_too_long = ChainOfLength(root + L"\\q", 258);
  ASSERT_EQ(pattern_fits.size(), 257u);
  ASSERT_EQ(pattern_too_long.size(), 258u);
  // This entry's path is 257 + 2 = 259 characters, so it passes the entry limit as well and the
  // folder can be emptied.
  MakeFile(pattern_fits + L"\\x");
  MakeFile(pattern_too_long + L"\\y");

  DeleteFolderContents(m_strCache.c_str());

  EXPECT_FALSE(Exists(fits)) << "259-character path";
  EXPECT_TRUE(Exists(too_long)) << "260-character path is never built";
  EXPECT_FALSE(Exists(pattern_fits)) << "folder whose pattern fits is emptied and removed";
  EXPECT_TRUE(Exists(pattern_too_long + L"\\y")) << "folder whose pattern does not fit is left whole";
  Scrub(root);
}

// Global because the window procedure gets no context. No lock is needed: the cleaner's thread
// only posts, and the procedure runs on the test's thread, which created the window.
std::vector<UINT> g_cacheMessages;

LRESULT CALLBACK CacheProbeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CACHE_CLEARED) {
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(wp, 0u);
    EXPECT_EQ(lp, 0);
    g_cacheMessages.push_back(msg);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST_F(GameCacheCleaner, ThreadEmptiesTheCacheThenPostsToTheWindow) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = CacheProbeProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvCacheProbe";
  RegisterClassW(&wc);
  // A message-only window is never shown but still receives posted messages, which is all the
  // cleaner needs.
  HWND probe = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(probe, nullptr);
  MakeDir(m_strCache + L"\\qv_thread");
  MakeFile(m_strCache + L"\\qv_thread\\entry.htm");

  g_cacheMessages.clear();
  HANDLE thread = StartCacheThread(probe);
  ASSERT_NE(thread, nullptr);
  // The posted message reaches CacheProbeProc only while this thread pumps its queue; a plain wait
  // on the thread would leave the vector empty.
  EXPECT_TRUE(qv::test::PumpUntil([] { return !g_cacheMessages.empty(); }, 10000));
  // The message is posted before the thread routine returns, so its arrival does not prove the
  // thread has ended. Without this wait the exit code could still read as STILL_ACTIVE.
  EXPECT_EQ(WaitForSingleObject(thread, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  // Starts at 1 so that a failed GetExitCodeThread cannot pass for exit code 0.
  DWORD code = 1;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(thread);
  // The thread has ended, so whatever it posted is in the queue now.
  qv::test::PumpQueued();
  EXPECT_EQ(g_cacheMessages.size(), 1u);
  EXPECT_FALSE(Exists(m_strCache + L"\\qv_thread"));
  EXPECT_TRUE(Exists(m_strCache));
  DestroyWindow(probe);
}

}  // namespace
