// Real mouse input under Wine (SendInput): button states and pictures, the hand cursor, the
// tooltip; and the layout-failure message box in a child process.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "toolkit/win/toolkit_test_util.h"

using qv::test::CentreOf;
using qv::test::PumpToolkit;
using qv::test::PumpToolkitUntil;
using qv::test::TestWnd;
using qv::test::WindowHolder;

namespace {

// The absolute range of 65536 steps spans the primary screen, and adding 32768 aims at the middle
// of a pixel so rounding down cannot land on its neighbour. At width 1024, x = 350 gives 22432,
// which maps back to 350.5, pixel 350. The LL constant keeps the product in 64 bits.
void MouseTo(int x, int y) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dx = LONG((x * 65536LL + 32768) / GetSystemMetrics(SM_CXSCREEN));
  in.mi.dy = LONG((y * 65536LL + 32768) / GetSystemMetrics(SM_CYSCREEN));
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof in);
}

// Carries no position: the press or release happens wherever the pointer is, so MouseTo comes
// first. The input is only queued here, and the window reacts once the caller pumps messages.
void MouseButton(bool down) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &in, sizeof in);
}

uint32_t Screen(int x, int y) { return qv::test::ScreenPixel(x, y); }

// Walks one button through normal, hot, pushed, captured and clicked, in that order. Each step
// starts from the pointer and button state the previous one left, so steps cannot be reordered
// alone.
TEST(ToolkitInput, ButtonStatesUnderTheMouse) {
  auto* w = new TestWnd(L"states.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  const int X = 300, Y = 500;
  h.PlaceAt(X, Y);
  PumpToolkit(200);
  auto* st = static_cast<CButtonUI*>(w->FindControl(L"st"));
  ASSERT_NE(nullptr, st);
  const int bx = X + 50, by = Y + 50;  // the button's centre on screen
  // Parks the pointer off the button first, since it may already rest there and the normal picture
  // would not show.
  MouseTo(X + 150, Y + 100);
  PumpToolkit(150);
  EXPECT_EQ(0xFF0000u, Screen(bx, by)) << "normal picture";

  MouseTo(bx, by);
  ASSERT_TRUE(PumpToolkitUntil([&] { return st->IsHot(); }, 2000));
  // The state flag can change before the repaint reaches the screen, so messages are pumped a
  // little longer before the pixel is read.
  PumpToolkit(100);
  EXPECT_EQ(0x00FF00u, Screen(bx, by)) << "hot picture";
  // The hand cursor over a button.
  SendMessageW(h.hwnd, WM_SETCURSOR, WPARAM(h.hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  // System cursors loaded with a null instance are shared, so the same handle comes back and can
  // be compared directly.
  EXPECT_EQ(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)), GetCursor());

  MouseButton(true);
  ASSERT_TRUE(PumpToolkitUntil([&] { return st->IsPushed(); }, 2000));
  PumpToolkit(100);
  EXPECT_EQ(0xFFFF00u, Screen(bx, by)) << "pushed picture";
  EXPECT_EQ(st, w->GetPaintManager().GetInputRouter().GetFocus()) << "pressing gives the focus";

  // Captured: off the button the press shows normal, back on it pushed again.
  MouseTo(X + 150, Y + 100);
  ASSERT_TRUE(PumpToolkitUntil([&] { return !st->IsPushed(); }, 2000));
  PumpToolkit(100);
  EXPECT_EQ(0xFF0000u, Screen(bx, by));
  MouseTo(bx, by);
  ASSERT_TRUE(PumpToolkitUntil([&] { return st->IsPushed(); }, 2000));
  MouseButton(false);
  // Asserted rather than expected, because clicks[0] below must exist.
  ASSERT_TRUE(PumpToolkitUntil([&] { return !w->clicks.empty(); }, 2000));
  EXPECT_EQ(L"st", w->clicks[0]);
  EXPECT_FALSE(st->IsPushed());

  // Released off the button: no click.
  MouseButton(true);
  PumpToolkit(100);
  MouseTo(X + 150, Y + 100);
  PumpToolkit(100);
  MouseButton(false);
  // A click that should not come cannot be waited for, so a fixed time passes and the count must
  // still be 1.
  PumpToolkit(200);
  EXPECT_EQ(1u, w->clicks.size());

  // Space with the focus is a click too.
  PostMessageW(h.hwnd, WM_KEYDOWN, VK_SPACE, 0);
  PumpToolkit(100);
  EXPECT_EQ(2u, w->clicks.size());
}

// Follows the tooltip through the rest delay, a move to another control and a move out of the
// window, checking both the manager's tooltip control and the tooltip window itself.
TEST(ToolkitInput, TooltipAfterTheDelayAndGoneOnLeave) {
  auto* w = new TestWnd(L"states.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  const int X = 300, Y = 500;
  h.PlaceAt(X, Y);
  MouseTo(X + 150, Y + 100);
  PumpToolkit(200);
  CPaintManagerUI& pm = w->GetPaintManager();
  CControlUI* st = w->FindControl(L"st");
  MouseTo(X + 50, Y + 50);
  // Taken right after the move is queued, so the elapsed time below covers the whole delay.
  DWORD t0 = GetTickCount();
  PumpToolkit(250);
  EXPECT_EQ(nullptr, pm.GetTooltipControl()) << "not before the 400 ms rest";
  ASSERT_TRUE(PumpToolkitUntil([&] { return pm.GetTooltipControl() != nullptr; }, 3000));
  // The bound is 350 and not 400 because GetTickCount advances in coarse steps; the unsigned
  // difference also holds across a counter wrap.
  EXPECT_GE(GetTickCount() - t0, 350u);
  HWND tip = pm.GetTooltipWindow();
  ASSERT_NE(nullptr, tip);
  EXPECT_EQ(st, pm.GetTooltipControl());
  wchar_t cls[64] = {};
  GetClassNameW(tip, cls, 64);
  EXPECT_STREQ(L"tooltips_class32", cls);
  LONG style = GetWindowLongW(tip, GWL_STYLE);
  EXPECT_TRUE(style & TTS_NOPREFIX);
  EXPECT_TRUE(style & TTS_ALWAYSTIP);
  EXPECT_TRUE(PumpToolkitUntil([&] { return IsWindowVisible(tip) != FALSE; }, 1000));
  // Onto another control: gone.
  MouseTo(X + 150, Y + 50);
  ASSERT_TRUE(PumpToolkitUntil([&] { return pm.GetTooltipControl() == nullptr; }, 2000));
  EXPECT_TRUE(PumpToolkitUntil([&] { return !IsWindowVisible(tip); }, 1000));
  // Back, then out of the window: gone again.
  MouseTo(X + 50, Y + 50);
  ASSERT_TRUE(PumpToolkitUntil([&] { return pm.GetTooltipControl() != nullptr; }, 3000));
  MouseTo(X + 600, Y + 300);
  EXPECT_TRUE(PumpToolkitUntil([&] { return pm.GetTooltipControl() == nullptr && !IsWindowVisible(tip); }, 2000));
}

// ---------------------------------------------------------------- layout failure (child process)

std::wstring OwnPath() {
  // With a null module this is the running executable, which the parent test starts again as its
  // child.
  wchar_t buf[MAX_PATH];
  GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return buf;
}

// What the watcher thread of a child found: the message box's text, caption, icon and owner.
struct BoxSeen {
  std::wstring text, caption;
  // Both flags start at the value the parent test rejects, so only a real observation can make
  // them pass.
  bool errorIcon = false;
  bool owned = true;
  bool found = false;
};

// Called for each child window of the box. SS_TYPEMASK strips the other style bits before the
// comparison with SS_ICON, and the stock error icon is a shared handle, so equality identifies it.
BOOL CALLBACK FindIcon(HWND child, LPARAM lp) {
  auto* seen = reinterpret_cast<BoxSeen*>(lp);
  wchar_t cls[32] = {};
  GetClassNameW(child, cls, 32);
  if (lstrcmpiW(cls, L"Static") == 0 && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    HICON icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    if (icon && icon == LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_ERROR))) seen->errorIcon = true;
  }
  return TRUE;
}

// Runs on its own thread because the main thread is held inside Create while the box is up. It
// polls 200 times at 50 ms, about 10 seconds, then gives up without writing a file.
DWORD WINAPI WatchForBox(void* param) {
  auto* seen = static_cast<BoxSeen*>(param);
  for (int i = 0; i < 200 && !seen->found; ++i) {
    HWND box = qv::test::FindOwnWindow(L"#32770", nullptr);
    if (box && IsWindowVisible(box)) {
      wchar_t buf[256] = {};
      GetWindowTextW(box, buf, 256);
      seen->caption = buf;
      GetDlgItemTextW(box, 0xFFFF, buf, 256);
      seen->text = buf;
      seen->owned = GetWindow(box, GW_OWNER) != nullptr;
      EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(seen));
      seen->found = true;
      // Written and closed before the box is dismissed, since the process may end as soon as it
      // is. The parent reads the four lines in this order: text, caption, icon flag, owner flag.
      FILE* f = _wfopen(_wgetenv(L"QV_TOOLKIT_CHILD_OUT"), L"w, ccs=UTF-8");
      if (f) {
        fwprintf(f, L"%ls\n%ls\n%d\n%d\n", seen->text.c_str(), seen->caption.c_str(), seen->errorIcon, seen->owned);
        fclose(f);
      }
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return 0;
    }
    Sleep(50);
  }
  return 0;
}

// Run only as the child of the test below: builds the layout named in QV_TOOLKIT_CHILD_LAYOUT,
// which fails; the process is expected to end inside Create.
TEST(ToolkitChild, DISABLED_LayoutFailure) {
  const wchar_t* layout = _wgetenv(L"QV_TOOLKIT_CHILD_LAYOUT");
  const wchar_t* res = _wgetenv(L"QV_TOOLKIT_CHILD_RESOURCE");
  ASSERT_NE(nullptr, layout);
  static BoxSeen seen;
  // The watcher must be running before Create blocks. Closing the handle does not stop the thread,
  // and the static BoxSeen outlives this function for it.
  CloseHandle(CreateThread(nullptr, 0, WatchForBox, &seen, 0, nullptr));
  auto* w = new TestWnd(layout, SKIN_KIND_ZIP_RESOURCE, MAKEINTRESOURCEW(res ? _wtoi(res) : 129));
  WindowHolder h(w);
  h.Create();
  ADD_FAILURE() << "the process went on after a failed layout";
}

// A failed layout ends the process, so each case runs in a child of the same executable. Inputs
// travel through environment variables, and what the child saw comes back in a text file.
TEST(ToolkitLayoutFailure, MessageBoxAndExitCode1) {
  struct Case {
    const char* label;
    const wchar_t* layout;
    const wchar_t* resource;
  } cases[] = {
      {"layout missing from the archive", L"missing.xml", L"129"},
      {"attribute in single quotes", L"bad.xml", L"129"},
      {"resource that is not a ZIP archive", L"basic.xml", L"131"},
  };
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::wstring out = std::wstring(tmp) + L"qv_toolkit_child.txt";
    // All cases share one file name, so a result left by the previous case must not be read as
    // this one's.
    DeleteFileW(out.c_str());
    SetEnvironmentVariableW(L"QV_TOOLKIT_CHILD_OUT", out.c_str());
    SetEnvironmentVariableW(L"QV_TOOLKIT_CHILD_LAYOUT", c.layout);
    SetEnvironmentVariableW(L"QV_TOOLKIT_CHILD_RESOURCE", c.resource);
    // The path is quoted because it may contain spaces. The DISABLED_ prefix keeps the child test
    // out of normal runs, so the second flag is needed to run it here.
    std::wstring cmd = L"\"" + OwnPath() +
                       L"\" --gtest_filter=ToolkitChild.DISABLED_LayoutFailure --gtest_also_run_disabled_tests";
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may modify the command line, hence the writable buffer. The null environment
    // argument makes the child inherit the variables set above.
    ASSERT_TRUE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // The 60 seconds leave ample room for the watcher's 10 seconds of polling.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 60000));
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(1u, code);
    FILE* f = _wfopen(out.c_str(), L"r, ccs=UTF-8");
    ASSERT_NE(nullptr, f) << "the child saw no message box";
    wchar_t line[256];
    std::wstring lines[4];
    // fgetws keeps the line ending, which is stripped before comparing. A line that is missing
    // stays empty and fails its check below.
    for (auto& l : lines) {
      if (fgetws(line, 256, f)) {
        l = line;
        while (!l.empty() && (l.back() == L'\n' || l.back() == L'\r')) l.pop_back();
      }
    }
    fclose(f);
    EXPECT_EQ(L"加载资源文件失败", lines[0]);
    EXPECT_EQ(L"Duilib", lines[1]);
    EXPECT_EQ(L"1", lines[2]) << "MB_ICONERROR";
    EXPECT_EQ(L"0", lines[3]) << "no owner";
  }
  // A null value removes the variable, so processes started by later tests do not inherit it.
  SetEnvironmentVariableW(L"QV_TOOLKIT_CHILD_OUT", nullptr);
  SetEnvironmentVariableW(L"QV_TOOLKIT_CHILD_LAYOUT", nullptr);
  SetEnvironmentVariableW(L"QV_TOOLKIT_CHILD_RESOURCE", nullptr);
}

}  // namespace
