// Test windows and helpers for the window toolkit's Wine tests.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/base/wide.h"
#include "toolkit/win/uilib.h"
#include "testing/testsupport/win_test_util.h"

namespace qv::test {

// A private message number that means nothing to the toolkit.
constexpr UINT kPrivateMessage = WM_USER + 101;

// One call of OnCustomMessage as the window saw it.
struct CustomCall {
  UINT msg = 0;
  WPARAM wParam = 0;
  BOOL flagOnEntry = FALSE;
};

// A toolkit window whose hooks record what they see and can be steered per test.
class TestWnd : public WindowImplBase {
 public:
  explicit TestWnd(std::wstring layout, SkinKind kind = SKIN_KIND_ZIP_RESOURCE,
                   LPCWSTR resourceId = MAKEINTRESOURCEW(129))
      : m_layout(std::move(layout)), m_kind(kind), m_resourceId(resourceId) {}

  LPCWSTR WindowClassName() const override { return L"QvToolkitTestWnd"; }
  LPCWSTR SkinFolderName() const override { return skinFolder.c_str(); }
  LPCWSTR LayoutFileName() const override { return m_layout.c_str(); }
  SkinKind SkinResourceKind() const override { return m_kind; }
  LPCWSTR SkinResourceId() const override { return m_resourceId; }

  void OnLayoutReady() override {
    events.push_back("OnLayoutReady");
    if (onLayoutReady) onLayoutReady();
  }
  void OnWindowFinished(HWND hWnd) override {
    events.push_back("OnWindowFinished");
    finished = true;
    WindowImplBase::OnWindowFinished(hWnd);
  }
  void OnControlClick(TNotifyUI& msg) override {
    clicks.push_back(msg.pSender ? qv::ToWide(msg.pSender->GetName()) : L"");
    WindowImplBase::OnControlClick(msg);
  }
  void OnCloseRequest() override {
    events.push_back("OnCloseRequest");
    WindowImplBase::OnCloseRequest();
  }
  LRESULT OnSystemCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
    sysCommands.push_back(wParam);
    sysFlags.push_back(bHandled);
    return WindowImplBase::OnSystemCommand(uMsg, wParam, lParam, bHandled);
  }
  LRESULT OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
    custom.push_back(CustomCall{uMsg, wParam, bHandled});
    if (uMsg == WM_CREATE || uMsg == WM_NCCREATE)
      events.push_back(uMsg == WM_CREATE ? "custom:WM_CREATE" : "custom:WM_NCCREATE");
    if (onCustom) return onCustom(uMsg, wParam, lParam, bHandled);
    return 0;
  }
  LRESULT OnMenuCommand(WPARAM wParam, BOOL& bHandled) override {
    menuCommands.push_back(wParam);
    menuFlags.push_back(bHandled);
    if (onMenu) return onMenu(wParam, bHandled);
    return 0;
  }
  void OnNotification(TNotifyUI& msg) override {
    notifications.push_back(msg.sType);
    if (msg.sType == L"windowinit") {
      events.push_back("windowinit");
      windowinitSender = msg.pSender;
    }
    WindowImplBase::OnNotification(msg);
  }

  bool SawCustom(UINT msg) const {
    for (const CustomCall& c : custom)
      if (c.msg == msg) return true;
    return false;
  }
  int CountCustom(UINT msg) const {
    int n = 0;
    for (const CustomCall& c : custom) n += c.msg == msg;
    return n;
  }
  CButtonUI* CloseBtn() const { return m_pCloseBtn; }
  CButtonUI* MaxBtn() const { return m_pMaxBtn; }
  CButtonUI* RestoreBtn() const { return m_pRestoreBtn; }
  CButtonUI* MinBtn() const { return m_pMinBtn; }

  std::vector<std::string> events;
  std::vector<CustomCall> custom;
  std::vector<std::wstring> clicks;
  std::vector<WPARAM> sysCommands;
  std::vector<BOOL> sysFlags;
  std::vector<WPARAM> menuCommands;
  std::vector<BOOL> menuFlags;
  CControlUI* windowinitSender = nullptr;
  std::wstring skinFolder;
  std::vector<std::wstring> notifications;
  bool finished = false;
  std::function<void()> onLayoutReady;
  std::function<LRESULT(UINT, WPARAM, LPARAM, BOOL&)> onCustom;
  std::function<LRESULT(WPARAM, BOOL&)> onMenu;

 private:
  std::wstring m_layout;
  SkinKind m_kind;
  LPCWSTR m_resourceId;
};

// Opens the tests' skin archive (resource "ZIPRES" 129) as the current archive.
inline void EnsureArchive() {
  if (!g_hInstance) g_hInstance = GetModuleHandleW(nullptr);
  ASSERT_TRUE(qv::win::CSkinSource::OpenResourceZip(g_hInstance, MAKEINTRESOURCEW(129), L"ZIPRES"));
}

// Alt+F4 as the keyboard posts it to the focused window.
inline void PostAltF4(HWND target) { PostMessageW(target, WM_SYSKEYDOWN, VK_F4, LPARAM(0x203E0001)); }

// Moves the real mouse pointer to a screen point (SendInput).
inline void MouseTo(int x, int y) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dx = LONG((x * 65536LL + 32768) / GetSystemMetrics(SM_CXSCREEN));
  in.mi.dy = LONG((y * 65536LL + 32768) / GetSystemMetrics(SM_CYSCREEN));
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof in);
}

// The screen's pixels in a rectangle, 0x00RRGGBB, read once.
struct ScreenGrab {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint32_t> px;
  ScreenGrab(int x, int y, int w, int h)
      : left(x), top(y), width(w), height(h), px(qv::test::CaptureScreen(RECT{x, y, x + w, y + h})) {
    px.resize(size_t(w) * h);
  }
  uint32_t At(int x, int y) const { return px[size_t(y - top) * width + (x - left)]; }
};

// Runs the toolkit's pre-translation over this thread's queue for about ms milliseconds.
inline void PumpToolkit(unsigned ms) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!CPaintManagerUI::PreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    DWORD spent = GetTickCount() - start;
    if (spent >= ms) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - spent, QS_ALLINPUT);
  }
}

// Posts a left click (down and up) at a client point, as the mouse would.
inline void PostClick(HWND hwnd, int x, int y) {
  PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// The centre of a control in client coordinates.
inline POINT CentreOf(CControlUI* c) {
  const UiRect& r = c->GetRect();
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

inline bool PumpToolkitUntil(const std::function<bool()>& done, unsigned timeout_ms) {
  DWORD start = GetTickCount();
  for (;;) {
    PumpToolkit(0);
    if (done()) return true;
    if (GetTickCount() - start >= timeout_ms) return done();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// Owns a test window: creates it at a known place and destroys it at the end.
struct WindowHolder {
  TestWnd* wnd = nullptr;
  HWND hwnd = nullptr;

  explicit WindowHolder(TestWnd* w) : wnd(w) {}
  // Without WS_VISIBLE in `style` the window is shown without being activated: under Wine on a
  // display without window manager, hiding or destroying the active window waits 2 s for focus
  // events, so only tests about focus create active windows.
  HWND Create(HWND parent = nullptr, DWORD style = WS_OVERLAPPEDWINDOW, DWORD exStyle = 0, bool show = true) {
    if (!g_hInstance) g_hInstance = GetModuleHandleW(nullptr);
    hwnd = wnd->Create(parent, L"toolkit test", style, exStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                       CW_USEDEFAULT);
    if (hwnd && show && !(style & WS_VISIBLE)) ::ShowWindow(hwnd, SW_SHOWNA);
    return hwnd;
  }
  void PlaceAt(int x, int y) {
    RECT rc;
    GetWindowRect(hwnd, &rc);
    SetWindowPos(hwnd, HWND_TOP, x, y, rc.right - rc.left, rc.bottom - rc.top, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    UpdateWindow(hwnd);
  }
  ~WindowHolder() {
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
    PumpToolkit(0);
    delete wnd;
  }
};

// Puts a window at a place of the screen and paints it.
inline void ShowAt(WindowHolder& h, int x, int y) {
  h.PlaceAt(x, y);
  RedrawWindow(h.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  PumpToolkit(200);
}

}  // namespace qv::test
