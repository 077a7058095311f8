// skinview's picture of the login layout against a screenshot of the running login window: the
// launcher is started in this process (its skin linked in as resource), the screen is captured,
// and every pixel of the window outside the web login pane must be the PNG composited over the
// black root of the harness's display.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/launcher_win.h"
#include "login/login_wnd.h"
#include "toolkit/picture/picture.h"
#include "testing/testsupport/win_test_util.h"

namespace {

std::wstring WinPath(const char* unixPath) {
  std::wstring w;
  for (const char* p = unixPath; *p; ++p) w += wchar_t(*p == '/' ? '\\' : *p);
  return unixPath[0] == '/' ? L"Z:" + w : w;
}

bool ReadFileBytes(const std::wstring& path, std::vector<uint8_t>* out) {
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  fclose(f);
  return true;
}

// Runs skinview and waits for it; its exit code, or -1 when it could not be started.
int RunSkinview(const std::wstring& args) {
  std::wstring exe = WinPath(QV_BINARY_DIR "/skintools/skinview.exe");
  std::wstring cmd = L"\"" + exe + L"\" " + args;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return int(code);
}

using qv::test::CaptureScreen;

TEST(SkinviewScreenshot, LoginPictureEqualsTheRunningLoginWindow) {
  // The pointer away from the window, so that no button is hot.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  CLoginWnd* login = qv::app::StartLauncher(GetModuleHandleW(nullptr));
  ASSERT_NE(login, nullptr);
  // Drawn once the pane, made in the layout-ready hook, is shown by the first move.
  ASSERT_TRUE(qv::test::PumpUntil([&] { return login->PaneWindow() && IsWindowVisible(login->PaneWindow()); }, 10000));
  qv::test::PumpQueued();
  HWND hwnd = login->GetHWND();
  ASSERT_TRUE(IsWindowVisible(hwnd));
  RECT rc;
  GetWindowRect(hwnd, &rc);
  ASSERT_EQ(rc.right - rc.left, 996);
  ASSERT_EQ(rc.bottom - rc.top, 681);
  std::vector<uint32_t> screen = CaptureScreen(rc);
  qv::test::SaveScreenshot("skinview_login_window");
  qv::app::ShutDownLauncher(login);
  qv::test::PumpPending();

  std::wstring png = WinPath(QV_BINARY_DIR "/skintools/screenshot-login.png");
  std::wstring zip = WinPath(QV_BINARY_DIR "/skin/skin.zip");
  ASSERT_EQ(RunSkinview(L"\"" + zip + L"\" login.xml -o \"" + png + L"\""), 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(png, &bytes));
  qv::picture::PictureResult pic = qv::picture::DecodePicture(bytes.data(), bytes.size());
  ASSERT_TRUE(pic.ok()) << qv::picture::PictureErrorName(pic.error);
  ASSERT_EQ(pic.picture.width, 996u);
  ASSERT_EQ(pic.picture.height, 681u);

  // Premultiplied pixels over black: the colour channels as they are. Opaque pixels must match
  // exactly, transparent ones show the black root, and partly transparent ones the composite.
  const RECT pane{290, 172, 290 + 516, 172 + 320};
  int compared = 0, opaque = 0, partial = 0, mismatches = 0;
  std::string first;
  for (int y = 0; y < 681; ++y) {
    for (int x = 0; x < 996; ++x) {
      if (x >= pane.left && x < pane.right && y >= pane.top && y < pane.bottom) continue;
      uint32_t p = pic.picture.pixels[size_t(y) * 996 + x];
      uint32_t alpha = p >> 24, want = p & 0x00FFFFFFu, got = screen[size_t(y) * 996 + x];
      ++compared;
      if (alpha == 255) ++opaque;
      if (alpha > 0 && alpha < 255) ++partial;
      if (got != want) {
        if (++mismatches == 1) {
          char buf[160];
          std::snprintf(buf, sizeof buf, "first at (%d, %d): screen %06X, picture %08X composited %06X", x, y, got, p,
                        want);
          first = buf;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << first << " (" << compared << " pixels compared)";
  EXPECT_GT(opaque, 300000) << "the artwork is opaque";
  EXPECT_GT(partial, 0) << "the soft edges are blended";
}

}  // namespace
