// The process-wide skin source under Wine: the current archive, lookups, the resource folder,
// the picture rule, and the background readers an archive change waits for.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/win/loaded_resource.h"
#include "toolkit/win/toolkit_test_util.h"

using qv::test::EnsureArchive;
using qv::test::PumpToolkit;
using qv::test::TestWnd;
using qv::test::WindowHolder;
using qv::win::CSkinSource;

namespace {

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  bool ok = bytes.empty() || (WriteFile(f, bytes.data(), DWORD(bytes.size()), &n, nullptr) && n == bytes.size());
  CloseHandle(f);
  return ok;
}

std::wstring TempFolder(const wchar_t* name) {
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  std::wstring dir = std::wstring(tmp) + name + L"\\";
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

TEST(ToolkitSkin, LookupByBareNameIgnoringCaseAndBackslashes) {
  EnsureArchive();
  std::string bytes;
  EXPECT_TRUE(CSkinSource::ReadLayoutFile(L"basic.xml", &bytes));
  EXPECT_TRUE(CSkinSource::ReadLayoutFile(L"BASIC.XML", &bytes));
  EXPECT_FALSE(CSkinSource::ReadLayoutFile(L"skin\\basic.xml", &bytes)) << "no folder is put in front";
  std::vector<uint8_t> pic;
  EXPECT_TRUE(CSkinSource::ReadPictureFile(L"title\\bk.jpg", nullptr, &pic));
  EXPECT_TRUE(CSkinSource::ReadPictureFile(L"TITLE/BK.JPG", nullptr, &pic));
  std::wstring longName(255, L'a');
  EXPECT_FALSE(CSkinSource::ReadLayoutFile(longName.c_str(), &bytes));
  std::wstring tooLong = std::wstring(252, L'x') + L".xml";
  EXPECT_FALSE(CSkinSource::ReadLayoutFile(tooLong.c_str(), &bytes)) << "256 units match nothing";
}

TEST(ToolkitSkin, SecondOpenFromMemoryChangesNothing) {
  EnsureArchive();
  static const char junk[] = "not a zip at all";
  CSkinSource::SetResourceZip(junk, sizeof junk);
  std::string bytes;
  EXPECT_TRUE(CSkinSource::ReadLayoutFile(L"basic.xml", &bytes)) << "the first archive stays current";
  EXPECT_TRUE(CSkinSource::OpenResourceZip(g_hInstance, MAKEINTRESOURCEW(131), L"ZIPRES"));
  EXPECT_TRUE(CSkinSource::ReadLayoutFile(L"basic.xml", &bytes));
  EXPECT_FALSE(CSkinSource::OpenResourceZip(g_hInstance, MAKEINTRESOURCEW(999), L"ZIPRES"));
  EXPECT_FALSE(CSkinSource::OpenResourceZip(g_hInstance, MAKEINTRESOURCEW(130), L"ZIPRES")) << "empty";
}

// Windows of kind 1 read from the archive the first window opened.
TEST(ToolkitSkin, KindFilesReadsFromTheCurrentArchive) {
  EnsureArchive();
  auto* w = new TestWnd(L"tip.xml", SKIN_KIND_FILES, L"");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  EXPECT_NE(nullptr, w->FindControl(L"bk"));
}

// Without a current archive: the resource folder, with the same length rule as the archive.
TEST(ToolkitSkin, ResourceFolderWhenNoArchiveIsCurrent) {
  EnsureArchive();
  CSkinSource::CloseResourceZip();
  ASSERT_FALSE(CSkinSource::IsResourceZipOpen());
  const std::wstring saved = CSkinSource::GetResourcePath();
  std::wstring dir = TempFolder(L"qv_toolkit_skin");
  CSkinSource::SetResourcePath(dir);
  ASSERT_TRUE(WriteFileBytes(dir + L"exact.xml", std::string(4194304, ' ')));
  ASSERT_TRUE(WriteFileBytes(dir + L"over.xml", std::string(4194305, ' ')));
  ASSERT_TRUE(WriteFileBytes(dir + L"empty.xml", std::string()));
  std::string bytes;
  EXPECT_TRUE(CSkinSource::ReadLayoutFile(L"exact.xml", &bytes));
  EXPECT_EQ(4194304u, bytes.size());
  EXPECT_FALSE(CSkinSource::ReadLayoutFile(L"over.xml", &bytes));
  EXPECT_FALSE(CSkinSource::ReadLayoutFile(L"empty.xml", &bytes));
  EXPECT_FALSE(CSkinSource::ReadLayoutFile(L"basic.xml", &bytes)) << "the archive is closed";
  // A window of kind 1 builds from the resource folder its own creation sets: the program's
  // folder followed by its SkinFolderName.
  auto* w = new TestWnd(L"disk.xml", SKIN_KIND_FILES, L"");
  std::wstring inst = CSkinSource::GetInstancePath();
  w->skinFolder = L"qv_toolkit_disk_skin";
  std::wstring skinDir = inst + w->skinFolder + L"\\";
  CreateDirectoryW(skinDir.c_str(), nullptr);
  ASSERT_TRUE(
      WriteFileBytes(skinDir + L"disk.xml",
                     "<Window size=\"120,40\"><VerticalLayout name=\"fromdisk\" bkcolor=\"#FF00FF00\" /></Window>"));
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  EXPECT_NE(nullptr, w->FindControl(L"fromdisk"));
  RECT rc;
  GetClientRect(h.hwnd, &rc);
  EXPECT_EQ(120, rc.right);
  DeleteFileW((skinDir + L"disk.xml").c_str());
  RemoveDirectoryW(skinDir.c_str());
  for (const wchar_t* n : {L"exact.xml", L"over.xml", L"empty.xml"}) DeleteFileW((dir + n).c_str());
  CSkinSource::SetResourcePath(saved);
  EnsureArchive();
  EXPECT_TRUE(CSkinSource::ReadLayoutFile(L"basic.xml", &bytes)) << "reopened from the resource";
}

// The first frame's pictures are read on a thread of their own from the folder that was current
// when the window was created: a later folder (a second window's creation sets its own) changes
// nothing for them, and nothing waits for that thread.
TEST(ToolkitSkin, FirstFramePicturesComeFromTheFolderOfTheirWindow) {
  EnsureArchive();
  std::vector<uint8_t> yellow, red;
  ASSERT_TRUE(CSkinSource::ReadPictureFile(L"yellow.png", nullptr, &yellow));
  ASSERT_TRUE(CSkinSource::ReadPictureFile(L"red.png", nullptr, &red));
  CSkinSource::CloseResourceZip();
  const std::wstring saved = CSkinSource::GetResourcePath();
  const std::wstring inst = CSkinSource::GetInstancePath();
  const std::wstring first = inst + L"qv_prefetch_first\\", later = inst + L"qv_prefetch_later\\";
  for (const std::wstring& d : {first, later}) CreateDirectoryW(d.c_str(), nullptr);
  ASSERT_TRUE(
      WriteFileBytes(first + L"dot.xml", "<Window size=\"20,20\"><VerticalLayout bkimage=\"dot.png\" /></Window>"));
  ASSERT_TRUE(WriteFileBytes(first + L"dot.png", std::string(yellow.begin(), yellow.end())));
  ASSERT_TRUE(WriteFileBytes(later + L"dot.png", std::string(red.begin(), red.end())));
  auto* w = new TestWnd(L"dot.xml", SKIN_KIND_FILES, L"");
  w->skinFolder = L"qv_prefetch_first";
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  CSkinSource::SetResourcePath(later);
  const UiPicture* p = w->GetPaintManager().GetPicture(u"dot.png", u"", 0);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(0xFFFFFF00u, (*w->GetPaintManager().GetPicturePixels(*p))[0]) << "yellow, from the first folder";
  std::vector<uint8_t> now;
  EXPECT_TRUE(CSkinSource::ReadPictureFile(L"dot.png", nullptr, &now));
  EXPECT_TRUE(now == red) << "a read now takes the later folder";
  for (const wchar_t* n : {L"dot.xml", L"dot.png"}) DeleteFileW((first + n).c_str());
  DeleteFileW((later + L"dot.png").c_str());
  for (const std::wstring& d : {first, later}) RemoveDirectoryW(d.c_str());
  CSkinSource::SetResourcePath(saved);
  EnsureArchive();
}

// Stands for a window's picture prefetch thread: counts the skin source's waits for it, and
// leaves the skin source inside the wait when `leaves` is set (as the prefetch does once its
// thread has ended).
struct RecordingReader final : qv::win::ISkinReader {
  int waits = 0;
  bool leaves = false;
  void WaitUntilDone() override {
    ++waits;
    if (leaves) CSkinSource::RemoveReader(this);
  }
};

// The archive is changed or closed only after the registered background readers have been waited
// for; a new resource folder waits for none, and a reader that has left is not waited for.
TEST(ToolkitSkin, ArchiveChangesWaitForTheRegisteredReaders) {
  EnsureArchive();
  const qv::win::LoadedResource res(g_hInstance, MAKEINTRESOURCEW(129), L"ZIPRES");
  ASSERT_NE(nullptr, res.data());
  const std::string zip(reinterpret_cast<const char*>(res.data()), res.size());
  const std::wstring zipPath = TempFolder(L"qv_toolkit_readers") + L"skin.zip";
  ASSERT_TRUE(WriteFileBytes(zipPath, zip));
  const std::wstring saved = CSkinSource::GetResourcePath();
  const struct {
    const char* label;
    std::function<void()> change;
    bool waits;
  } rows[] = {
      {"closing the archive", [] { CSkinSource::CloseResourceZip(); }, true},
      {"a new resource folder", [&] { CSkinSource::SetResourcePath(saved + L"other\\"); }, false},
      {"an archive from memory", [&] { CSkinSource::SetResourceZip(zip.data(), zip.size()); }, true},
      {"an archive from a ZIP file", [&] { CSkinSource::SetResourceZipFile(zipPath); }, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    RecordingReader reader, gone;
    CSkinSource::AddReader(&reader);
    CSkinSource::AddReader(&reader);  // once is enough
    CSkinSource::AddReader(&gone);
    CSkinSource::RemoveReader(&gone);
    r.change();
    EXPECT_EQ(r.waits, reader.waits > 0) << "waits " << reader.waits;
    EXPECT_EQ(0, gone.waits) << "a reader that has left";
    CSkinSource::RemoveReader(&reader);
  }
  // Readers that leave while they are waited for: each is waited for once.
  RecordingReader leaving[3];
  for (RecordingReader& r : leaving) {
    r.leaves = true;
    CSkinSource::AddReader(&r);
  }
  CSkinSource::CloseResourceZip();
  CSkinSource::CloseResourceZip();  // they have all left: waits for none
  for (const RecordingReader& r : leaving) EXPECT_EQ(1, r.waits) << "reader " << &r - leaving;
  CSkinSource::SetResourcePath(saved);
  DeleteFileW(zipPath.c_str());
  EnsureArchive();
}

// A picture the archive lacks is read from the current directory.
TEST(ToolkitSkin, PictureFallsBackToTheCurrentDirectory) {
  EnsureArchive();
  wchar_t oldDir[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, oldDir);
  std::wstring dir = TempFolder(L"qv_toolkit_cwd");
  SetCurrentDirectoryW(dir.c_str());
  // A PNG taken from the archive, written under a name the archive does not have.
  std::vector<uint8_t> png;
  ASSERT_TRUE(CSkinSource::ReadPictureFile(L"yellow.png", nullptr, &png));
  ASSERT_TRUE(WriteFileBytes(dir + L"qv_cwd_only.png", std::string(png.begin(), png.end())));
  auto* w = new TestWnd(L"paint.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  const UiPicture* p = w->GetPaintManager().GetPicture(u"qv_cwd_only.png", u"", 0);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(10, p->width);
  EXPECT_EQ(0xFFFFFF00u, (*w->GetPaintManager().GetPicturePixels(*p))[0]);
  SetCurrentDirectoryW(oldDir);
  DeleteFileW((dir + L"qv_cwd_only.png").c_str());
}

}  // namespace
