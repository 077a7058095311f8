// Keyboard focus of a toolkit window through real keys (SendInput): Tab and Shift+Tab through the
// buttons in document order with the focus events a screen reader follows, Space and Return
// pressing the focused button, and the focus rectangle drawn only once the keyboard was used, in
// a layered frame (opaque dots in the window's bitmap) and in a plain one (on the screen).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/frame/focus_rect.h"
#include "toolkit/layout/focus_order.h"
#include "toolkit/win/toolkit_test_util.h"
#include "testing/testsupport/keyboard_input_win.h"

namespace {

using qv::test::SendKeys;
using qv::test::TestWnd;
using qv::test::WindowHolder;

// The WinEvents of one window, recorded by an out-of-context hook of this process (delivered
// while this thread takes its messages).
struct WinEvent {
  DWORD event;
  LONG object;
  LONG child;
};
HWND g_watched = nullptr;
std::vector<WinEvent> g_events;

void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (hwnd == g_watched && object == OBJID_CLIENT) g_events.push_back(WinEvent{event, object, child});
}

class EventRecorder {
 public:
  EventRecorder(HWND watched, DWORD first, DWORD last) {
    g_watched = watched;
    g_events.clear();
    m_hook = SetWinEventHook(first, last, nullptr, &RecordEvent, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  }
  ~EventRecorder() {
    if (m_hook) UnhookWinEvent(m_hook);
    g_watched = nullptr;
  }
  bool ok() const { return m_hook != nullptr; }
  // The child ids of the recorded events of that kind, in order.
  static std::vector<LONG> Children(DWORD event) {
    std::vector<LONG> ids;
    for (const WinEvent& e : g_events)
      if (e.event == event) ids.push_back(e.child);
    return ids;
  }

 private:
  HWINEVENTHOOK m_hook = nullptr;
};

std::wstring FocusName(TestWnd* w) {
  CControlUI* f = w->GetPaintManager().GetInputRouter().GetFocus();
  return f ? qv::ToWide(f->GetName()) : L"(none)";
}

class KeyboardFocus : public ::testing::Test {
 protected:
  void SetUp() override { qv::test::EnsureArchive(); }
  // The window in front with the keyboard focus, painted.
  static void Focus(WindowHolder& h) {
    qv::test::ShowAt(h, 60, 60);
    SetForegroundWindow(h.hwnd);
    SetFocus(h.hwnd);
    ASSERT_TRUE(qv::test::PumpToolkitUntil([&] { return GetFocus() == h.hwnd; }, 3000)) << "the window has the focus";
    ASSERT_TRUE(qv::test::PumpQueued());
  }
};

TEST_F(KeyboardFocus, TabAndShiftTabMoveThroughTheButtonsWithFocusEvents) {
  WindowHolder h(new TestWnd(L"basic.xml"));
  ASSERT_NE(h.Create(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
  Focus(h);
  EventRecorder events(h.hwnd, EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS);
  ASSERT_TRUE(events.ok());
  // The accessible children: 1 title, 2 minimise, 3 maximise, 4 restore (hidden), 5 close.
  struct Row {
    const char* label;
    bool shift;
    const wchar_t* focus;
    LONG child;
  } rows[] = {
      {"Tab from nothing: the first button", false, L"btn_sys_min", 2},
      {"Tab: the next", false, L"btn_sys_max", 3},
      {"Tab passes over the hidden restore button", false, L"btn_sys_close", 5},
      {"Tab from the last wraps to the first", false, L"btn_sys_min", 2},
      {"Shift+Tab from the first wraps to the last", true, L"btn_sys_close", 5},
      {"Shift+Tab: the previous", true, L"btn_sys_max", 3},
  };
  size_t seen = 0;
  for (const Row& r : rows) {
    if (r.shift)
      SendKeys({{VK_SHIFT, false}, {VK_TAB, false}, {VK_TAB, true}, {VK_SHIFT, true}});
    else
      SendKeys(qv::test::Tap(VK_TAB));
    EXPECT_TRUE(qv::test::PumpToolkitUntil([&] { return g_events.size() > seen; }, 3000)) << r.label << ": no event";
    ASSERT_TRUE(qv::test::PumpQueued());
    EXPECT_EQ(FocusName(h.wnd), r.focus) << r.label;
    ASSERT_EQ(g_events.size(), seen + 1) << r.label << ": one focus event per key";
    EXPECT_EQ(g_events.back().child, r.child) << r.label;
    seen = g_events.size();
  }
  EXPECT_TRUE(h.wnd->clicks.empty()) << "Tab pressed a button";
  // Return presses the focused button (maximise), once.
  SendKeys(qv::test::Tap(VK_RETURN));
  EXPECT_TRUE(qv::test::PumpToolkitUntil([&] { return !h.wnd->clicks.empty(); }, 3000));
  ASSERT_TRUE(qv::test::PumpQueued());
  ASSERT_EQ(h.wnd->clicks.size(), 1u);
  EXPECT_EQ(h.wnd->clicks[0], L"btn_sys_max");
  ShowWindow(h.hwnd, SW_RESTORE);
}

TEST_F(KeyboardFocus, TheButtonThatTakesAPressedOnesPlaceTakesItsFocus) {
  WindowHolder h(new TestWnd(L"basic.xml"));
  ASSERT_NE(h.Create(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
  Focus(h);
  EventRecorder events(h.hwnd, EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS);
  ASSERT_TRUE(events.ok());
  SendKeys(qv::test::Tap(VK_TAB));
  SendKeys(qv::test::Tap(VK_TAB));
  ASSERT_TRUE(qv::test::PumpToolkitUntil([&] { return FocusName(h.wnd) == L"btn_sys_max"; }, 3000));
  ASSERT_TRUE(qv::test::PumpQueued());
  // Return on maximise hides it; restore, in its place, has the focus (child 4), and back.
  struct Row {
    const char* label;
    bool zoomed;
    const wchar_t* focus;
    LONG child;
  } rows[] = {
      {"Return on maximise", true, L"btn_sys_restore", 4},
      {"Return on restore", false, L"btn_sys_max", 3},
  };
  for (const Row& r : rows) {
    g_events.clear();
    SendKeys(qv::test::Tap(VK_RETURN));
    EXPECT_TRUE(qv::test::PumpToolkitUntil([&] { return (IsZoomed(h.hwnd) != FALSE) == r.zoomed; }, 3000)) << r.label;
    ASSERT_TRUE(qv::test::PumpQueued());
    EXPECT_EQ(FocusName(h.wnd), r.focus) << r.label;
    const std::vector<LONG> focused = EventRecorder::Children(EVENT_OBJECT_FOCUS);
    EXPECT_TRUE(!focused.empty() && focused.back() == r.child)
        << r.label << ": focus events for " << focused.size() << " children, the last "
        << (focused.empty() ? 0 : focused.back()) << ", expected " << r.child;
    EXPECT_EQ(GetFocus(), h.hwnd) << r.label << ": the window keeps the keyboard";
  }
  // A focused button hidden with no other in its place: the next one of the Tab order.
  h.wnd->GetPaintManager().FindControl(u"btn_sys_max")->SetVisible(false);
  EXPECT_EQ(FocusName(h.wnd), L"btn_sys_close");
  ShowWindow(h.hwnd, SW_RESTORE);
}

// The layered frame's pixels outside and inside the focus rectangle of `button`.
void ExpectFrame(const std::vector<uint32_t>& before, const uint32_t* now, SIZE size, CControlUI* button,
                 const char* label) {
  std::vector<size_t> dots;
  if (button) {
    const UiRect& r = button->GetRect();
    dots = qv::frame::FocusDotPixels(qv::frame::FocusRectOf(qv::frame::FrameRect{r.left, r.top, r.right, r.bottom}),
                                     size.cx, size.cy);
  }
  std::vector<uint32_t> expected = before;
  for (size_t i : dots) expected[i] = qv::frame::FocusDotColour(before[i]);
  size_t wrong = 0, first = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    if (now[i] != expected[i] && wrong++ == 0) first = i;
  EXPECT_EQ(wrong, 0u) << label << ": first at x " << first % size_t(size.cx) << " y " << first / size_t(size.cx)
                       << std::hex << " is " << now[first] << ", expected " << expected[first];
}

TEST_F(KeyboardFocus, LayeredFrameShowsOpaqueDotsOnlyAfterAKey) {
  WindowHolder h(new TestWnd(L"layered_states.xml"));
  ASSERT_NE(h.Create(nullptr, WS_POPUP | WS_VISIBLE), nullptr);
  Focus(h);
  CPaintManagerUI& pm = h.wnd->GetPaintManager();
  ASSERT_NE(pm.GetLayeredBits(), nullptr);
  const SIZE size = pm.GetLayeredSize();
  const std::vector<uint32_t> before(pm.GetLayeredBits(), pm.GetLayeredBits() + size.cx * size.cy);
  CControlUI* button = h.wnd->FindControl(L"hover");
  ASSERT_NE(button, nullptr);
  // The focus given without the keyboard (as a click or a screen reader gives it): no rectangle.
  pm.GetInputRouter().SetFocus(button);
  UpdateWindow(h.hwnd);
  ASSERT_TRUE(qv::test::PumpQueued());
  EXPECT_FALSE(pm.GetKeyboardFocus().CuesShown());
  ExpectFrame(before, pm.GetLayeredBits(), size, nullptr, "focused without a key");
  // Tab (the only button stays focused) shows the cues: the dots are in the frame, opaque.
  SendKeys(qv::test::Tap(VK_TAB));
  EXPECT_TRUE(qv::test::PumpToolkitUntil([&] { return pm.GetKeyboardFocus().CuesShown(); }, 3000));
  UpdateWindow(h.hwnd);
  ASSERT_TRUE(qv::test::PumpQueued());
  ExpectFrame(before, pm.GetLayeredBits(), size, button, "after Tab");
  // A repaint of another part composes the frame again: the dots stay, and are never kept in
  // what the next frames start from.
  CControlUI* after = h.wnd->FindControl(L"after");
  ASSERT_NE(after, nullptr);
  after->Invalidate();
  UpdateWindow(h.hwnd);
  ExpectFrame(before, pm.GetLayeredBits(), size, button, "after another part was painted");
  // The window loses the keyboard: the rectangle goes.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 400, 400, 50, 50, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  SetForegroundWindow(other);
  SetFocus(other);
  EXPECT_TRUE(qv::test::PumpToolkitUntil([&] { return GetFocus() == other; }, 3000));
  UpdateWindow(h.hwnd);
  ASSERT_TRUE(qv::test::PumpQueued());
  ExpectFrame(before, pm.GetLayeredBits(), size, nullptr, "without the keyboard focus");
  DestroyWindow(other);
}

TEST_F(KeyboardFocus, PlainFrameShowsTheRectangleOnTheScreenOnlyAfterAKey) {
  WindowHolder h(new TestWnd(L"basic.xml"));
  ASSERT_NE(h.Create(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
  Focus(h);
  CButtonUI* close = h.wnd->CloseBtn();
  ASSERT_NE(close, nullptr);
  const UiRect& r = close->GetRect();
  const qv::frame::FrameRect f = qv::frame::FocusRectOf(qv::frame::FrameRect{r.left, r.top, r.right, r.bottom});
  // The top left corner of the rectangle and its neighbour to the right: one dot, one gap
  // (whichever of the two has x + y even is the dot).
  POINT a{f.left, f.top}, b{f.left + 1, f.top};
  ClientToScreen(h.hwnd, &a);
  ClientToScreen(h.hwnd, &b);
  const bool aIsDot = ((f.left + f.top) & 1) == 0;
  const unsigned pa = qv::test::ScreenPixel(a.x, a.y), pb = qv::test::ScreenPixel(b.x, b.y);
  h.wnd->GetPaintManager().GetInputRouter().SetFocus(close);
  UpdateWindow(h.hwnd);
  ASSERT_TRUE(qv::test::PumpQueued());
  ASSERT_TRUE(qv::test::WaitForDisplay());
  EXPECT_EQ(qv::test::ScreenPixel(a.x, a.y), pa) << "focused without a key";
  EXPECT_EQ(qv::test::ScreenPixel(b.x, b.y), pb) << "focused without a key";
  SendKeys({{VK_SHIFT, false}, {VK_TAB, false}, {VK_TAB, true}, {VK_SHIFT, true}});
  SendKeys(qv::test::Tap(VK_TAB));  // back to the close button, with the cues shown
  EXPECT_TRUE(qv::test::PumpToolkitUntil([&] { return FocusName(h.wnd) == L"btn_sys_close"; }, 3000));
  UpdateWindow(h.hwnd);
  ASSERT_TRUE(qv::test::PumpQueued());
  ASSERT_TRUE(qv::test::WaitForDisplay());
  const unsigned dot = aIsDot ? pa : pb;
  const unsigned gap = aIsDot ? pb : pa;
  EXPECT_EQ(qv::test::ScreenPixel(aIsDot ? a.x : b.x, a.y), (~dot) & 0xFFFFFFu) << "the dot inverts the pixel";
  EXPECT_EQ(qv::test::ScreenPixel(aIsDot ? b.x : a.x, a.y), gap) << "the gap keeps it";
}

}  // namespace
