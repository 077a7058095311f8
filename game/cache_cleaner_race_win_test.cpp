// The cache cleaner against a tree that changes while it runs: between the listing of a folder
// and the descent into a subfolder, the subfolder is swapped for a link to a sentinel tree
// outside the folder being emptied (or, likewise, a file for a link to a sentinel file). The
// sentinel must survive, whatever the depth of the swap.
// The links are Unix symbolic links made by /bin/sh through the prefix's Z: drive (Wine makes
// no link through CreateSymbolicLinkW), so these tests need Wine.
#include "game/cache_cleaner_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv::game;

namespace {

std::string Narrow(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The Unix path of a Windows path (Wine's kernel32 export wine_get_unix_file_name).
std::string UnixPath(const std::wstring& path) {
  using Fn = char*(CDECL*)(const wchar_t*);
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!fn) return std::string();
  char* unix_path = fn(path.c_str());
  if (!unix_path) return std::string();
  std::string out = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return out;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// One argument of a command line, quoted by the rules the command line is split by.
std::wstring Quote(const std::string& arg) {
  std::wstring out = L"\"";
  for (char c : arg) {
    if (c == '"') out += L'\\';
    out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  }
  return out + L"\"";
}

// Runs the Unix shell with script and its positional arguments and waits for it; true when
// it exits with 0. Wine starts a Unix program as a process of its own without a handle that
// can be waited for, so the shell writes its exit code into a marker file when it is done.
bool RunShell(const std::string& script, std::initializer_list<std::string> args) {
  static int runs = 0;
  wchar_t temp[MAX_PATH] = {};
  if (!GetTempPathW(MAX_PATH, temp)) return false;
  const std::wstring marker =
      std::wstring(temp) + L"qv_race_sh_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++runs);
  DeleteFileW(marker.c_str());
  const std::string wrapped = "m=\"$1\"; shift; { " + script + "; }; echo $? >\"$m.part\"; mv \"$m.part\" \"$m\"";
  std::wstring cmd = L"sh -c " + Quote(wrapped) + L" sh " + Quote(UnixPath(marker));
  for (const std::string& a : args) cmd += L" " + Quote(a);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(L"Z:\\bin\\sh", &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "cannot start Z:\\bin\\sh, error " << GetLastError();
    return false;
  }
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  const DWORD deadline = GetTickCount() + 30000;
  while (!Exists(marker) && static_cast<LONG>(deadline - GetTickCount()) > 0) Sleep(5);
  std::string code;
  HANDLE h = CreateFileW(marker.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    char buf[16] = {};
    DWORD got = 0;
    ReadFile(h, buf, sizeof buf - 1, &got, nullptr);
    CloseHandle(h);
    code.assign(buf, got);
  }
  DeleteFileW(marker.c_str());
  EXPECT_EQ(code, "0\n") << "sh " << script << " (empty: it did not end within 30 s)";
  return code == "0\n";
}

void MakeDir(const std::wstring& path) { ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << Narrow(path); }
void MakeFile(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << Narrow(path) << " error " << GetLastError();
  DWORD written = 0;
  WriteFile(h, "data", 4, &written, nullptr);
  CloseHandle(h);
}

const wchar_t kBase[] = L"C:\\qv_cleaner_race";

// The swap one row asks for: when the cleaner is about to open the entry called name at depth,
// that entry is moved away and a link to target put in its place.
struct Swap {
  int depth;
  std::wstring name;
  std::wstring entry;   // the entry's Windows path
  std::wstring target;  // the link's target, a Windows path
  int calls = 0;
  bool swapped = false;
};

void SwapBeforeOpen(void* context, int depth, const wchar_t* name, size_t units) {
  Swap& swap = *static_cast<Swap*>(context);
  ++swap.calls;
  if (swap.swapped || depth != swap.depth || std::wstring(name, units) != swap.name) return;
  swap.swapped = RunShell("mv \"$1\" \"$2\" && ln -s \"$3\" \"$1\"",
                          {UnixPath(swap.entry), UnixPath(std::wstring(kBase) + L"\\moved"), UnixPath(swap.target)});
}

class GameCacheCleanerRace : public testing::Test {
 protected:
  void SetUp() override {
    if (!UnderWine()) GTEST_SKIP() << "the swapped-in links are Unix symbolic links, made only under Wine";
    m_strBaseUnix = UnixPath(kBase);
    ASSERT_FALSE(m_strBaseUnix.empty());
    Remove();
  }
  void TearDown() override {
    if (!m_strBaseUnix.empty()) Remove();
  }
  // rm never follows a link, so this removes the links and leaves the sentinel to the next rm.
  void Remove() { RunShell("rm -rf \"$1\"", {m_strBaseUnix}); }
  std::string m_strBaseUnix;
};

TEST_F(GameCacheCleanerRace, EntrySwappedForALinkAfterTheListingIsNeverFollowed) {
  const std::wstring base = kBase, cache = base + L"\\cache", sentinel = base + L"\\sentinel";
  struct Row {
    const char* label;
    int depth;
    const wchar_t* name;
    const wchar_t* entry;   // below cache
    const wchar_t* target;  // below the sentinel
  };
  const Row rows[] = {
      {"folder at the first level", 1, L"top", L"\\top", L""},
      {"folder at the second level", 2, L"mid", L"\\top\\mid", L""},
      {"folder at the third level", 3, L"leaf", L"\\top\\mid\\leaf", L""},
      {"file at the fourth level", 4, L"l.txt", L"\\top\\mid\\leaf\\l.txt", L"\\sentinel.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Remove();
    MakeDir(base);
    MakeDir(sentinel);
    MakeFile(sentinel + L"\\sentinel.txt");
    MakeDir(sentinel + L"\\inner");
    MakeFile(sentinel + L"\\inner\\inner.txt");
    MakeDir(cache);
    MakeFile(cache + L"\\c.txt");
    MakeDir(cache + L"\\top");
    MakeFile(cache + L"\\top\\t.txt");
    MakeDir(cache + L"\\top\\mid");
    MakeFile(cache + L"\\top\\mid\\m.txt");
    MakeDir(cache + L"\\top\\mid\\leaf");
    MakeFile(cache + L"\\top\\mid\\leaf\\l.txt");

    Swap swap{row.depth, row.name, cache + row.entry, sentinel + row.target};
    CacheCleanObserver observer;
    observer.before_open = SwapBeforeOpen;
    observer.context = &swap;
    DeleteFolderContents(cache.c_str(), &observer);

    ASSERT_TRUE(swap.swapped) << "the cleaner never came to " << Narrow(row.name) << " at depth " << row.depth << " ("
                              << swap.calls << " entries told)";
    EXPECT_TRUE(Exists(sentinel + L"\\sentinel.txt")) << "the sentinel's file";
    EXPECT_TRUE(Exists(sentinel + L"\\inner\\inner.txt")) << "the sentinel's subfolder";
    EXPECT_TRUE(Exists(cache)) << "the emptied folder stays";
    EXPECT_FALSE(Exists(cache + L"\\c.txt")) << "the rest of the tree is cleaned";
    // Above the swap everything but the folders holding the link is gone.
    if (row.depth > 1) {
      EXPECT_FALSE(Exists(cache + L"\\top\\t.txt"));
    }
    if (row.depth > 2) {
      EXPECT_FALSE(Exists(cache + L"\\top\\mid\\m.txt"));
    }
    // Wine shows a link through a handle only as its target, so the cleaner cannot tell the
    // link itself from what it points at and leaves it; on Windows the link would be removed.
    EXPECT_TRUE(Exists(cache + row.entry)) << "Wine: the link stays";
  }
}

// A file of the cache that is a hard link of a file outside it. Under Wine a deletion through a
// handle is carried out by the path worked out when the file was opened, so once the folder above
// it is swapped for a link to the outside folder, deleting the cache's name removes the outside
// name instead. Such a file is never the cache's alone: the cleaner leaves it, swap or no swap,
// and tells the observer.
struct LinkedSwap {
  Swap swap;
  std::vector<std::string> left;  // "depth name links" of every file the observer was told of
};

void SwapBeforeOpenLinked(void* context, int depth, const wchar_t* name, size_t units) {
  SwapBeforeOpen(&static_cast<LinkedSwap*>(context)->swap, depth, name, units);
}

void LeftLinked(void* context, int depth, const wchar_t* name, size_t units, unsigned links) {
  static_cast<LinkedSwap*>(context)->left.push_back(std::to_string(depth) + " " + Narrow(std::wstring(name, units)) +
                                                    " " + std::to_string(links));
}

TEST_F(GameCacheCleanerRace, HardLinkedFilesAreLeftEvenWhenTheirFolderIsSwapped) {
  const std::wstring base = kBase, cache = base + L"\\cache", outside = base + L"\\outside";
  const struct {
    const char* label;
    bool swap;  // top is swapped for a link to outside before the cleaner opens top\h.txt
  } rows[] = {
      {"hard link at the second level", false},
      {"hard link at the second level, its folder swapped for a link to the outside", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    Remove();
    MakeDir(base);
    MakeDir(outside);
    MakeFile(outside + L"\\h.txt");
    MakeDir(cache);
    MakeFile(cache + L"\\c.txt");
    MakeDir(cache + L"\\top");
    MakeFile(cache + L"\\top\\t.txt");
    ASSERT_TRUE(RunShell("ln \"$1\" \"$2\"", {UnixPath(outside + L"\\h.txt"), UnixPath(cache + L"\\top\\h.txt")}));

    LinkedSwap context{{row.swap ? 2 : 0, L"h.txt", cache + L"\\top", outside}, {}};
    CacheCleanObserver observer;
    observer.before_open = SwapBeforeOpenLinked;
    observer.left_linked = LeftLinked;
    observer.context = &context;
    DeleteFolderContents(cache.c_str(), &observer);

    if (row.swap) {
      ASSERT_TRUE(context.swap.swapped) << "the cleaner never came to h.txt at depth 2";
    }
    EXPECT_TRUE(Exists(outside + L"\\h.txt")) << "the outside name of the hard-linked file";
    const std::wstring cache_name = row.swap ? base + L"\\moved\\h.txt" : cache + L"\\top\\h.txt";
    EXPECT_TRUE(Exists(cache_name)) << "the cache's name is left too: " << Narrow(cache_name);
    EXPECT_EQ(context.left, std::vector<std::string>{"2 h.txt 2"}) << "the observer is told of the file left";
    EXPECT_FALSE(Exists(cache + L"\\c.txt")) << "the rest of the tree is cleaned";
    // Without the swap its neighbour goes; after the swap only the order of the listing decides
    // whether the neighbour came before it.
    if (!row.swap) {
      EXPECT_FALSE(Exists(cache + L"\\top\\t.txt")) << "the hard link's neighbour is cleaned";
    }
  }
}

}  // namespace
