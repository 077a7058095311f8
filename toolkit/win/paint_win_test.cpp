// Drawing under Wine: colours, pictures (premultiplied blending, dest cut, stretching, fade), the
// pictures each window decodes once, and the layered path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/win/memory_dc.h"
#include "toolkit/win/paint_cache.h"
#include "toolkit/win/toolkit_test_util.h"
#include "testing/testsupport/wine_differs.h"

using qv::test::CentreOf;
using qv::test::PumpToolkit;
using qv::test::PumpToolkitUntil;
using qv::test::ScreenGrab;
using qv::test::ShowAt;
using qv::test::TestWnd;
using qv::test::WindowHolder;
using qv::win::CFrameCache;
using qv::win::CMemoryDC;

namespace {

std::string Hex(uint32_t v) {
  char b[16];
  snprintf(b, sizeof b, "%06X", v);
  return b;
}

// Each channel within `tol` of the expected one.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tol) {
  for (int shift : {16, 8, 0}) {
    int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tol)
      return ::testing::AssertionFailure() << "actual " << Hex(actual) << ", expected " << Hex(expected) << " ±" << tol;
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------- pictures and colours

TEST(ToolkitPaint, ColoursAndPictures) {
  WindowHolder h(new TestWnd(L"paint.xml"));
  ASSERT_NE(nullptr, h.Create());
  const int X = 100, Y = 100;
  ShowAt(h, X, Y);
  ScreenGrab g(X, Y, 200, 100);
  qv::test::SaveScreenshot("toolkit_paint");
  struct Row {
    const char* label;
    int x, y;
    uint32_t rgb;
    int tol;
  } rows[] = {
      {"root bkcolor", 190, 90, 0x0000FF, 0},
      // half_red.png: red with alpha 128, premultiplied (128,0,0), over blue: (128, 0, 255 - 128).
      {"premultiplied picture blended over the background", 10, 10, 0x80007F, 1},
      {"dest 0,0,28,28 draws into the left 28 pixels", 50, 10, 0x00FF00, 0},
      {"the button's bkcolor right of dest", 80, 10, 0xFF0000, 0},
      {"dest larger than the control: inside", 130, 10, 0x00FF00, 0},
      {"dest larger than the control: cut at its right edge", 150, 10, 0x0000FF, 0},
      {"dest larger than the control: cut at its bottom edge", 130, 30, 0x0000FF, 0},
      {"opaque picture stretched to the control", 10, 50, 0xFFFF00, 0},
      {"missing picture: bkcolor still drawn", 50, 50, 0x00FF00, 0},
      // fade 128 over blue: white·128/255 + blue·127/255.
      {"fade 128", 90, 50, 0x8080FF, 2},
      {"JPEG picture", 130, 50, 0x282828, 3},
      {"bkcolor #FFFFFF has alpha 0 and draws nothing", 170, 50, 0x0000FF, 0},
  };
  for (const Row& r : rows) EXPECT_TRUE(Near(g.At(X + r.x, Y + r.y), r.rgb, r.tol)) << r.label;
}

TEST(ToolkitPaint, PicturesDecodedOncePerWindowAndName) {
  auto* w = new TestWnd(L"paint.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  ShowAt(h, 100, 100);
  CPaintManagerUI& pm = w->GetPaintManager();
  // half_red, green (two descriptions), yellow, nope (missing), white, title\bk.jpg.
  const size_t n = pm.GetPictureCacheSize();
  EXPECT_EQ(6u, n);
  RedrawWindow(h.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  PumpToolkit(50);
  EXPECT_EQ(n, pm.GetPictureCacheSize());
  const UiPicture* half = pm.GetPicture(u"half_red.png", u"", 0);
  ASSERT_NE(nullptr, half);
  EXPECT_EQ(half, pm.GetPicture(u"half_red.png", u"", 0)) << "served from the cache";
  EXPECT_TRUE(half->hasAlpha);
  const qv::win::PicturePixels* px = pm.GetPicturePixels(*half);
  ASSERT_NE(nullptr, px);
  EXPECT_EQ(0x80800000u, (*px)[0]) << "alpha premultiplied into the colour";
  const UiPicture* green = pm.GetPicture(u"green.png", u"", 0);
  ASSERT_NE(nullptr, green);
  EXPECT_FALSE(green->hasAlpha);
  EXPECT_EQ(nullptr, pm.GetPicture(u"nope.png", u"", 0));
  // Mask colour: the matching pixels become transparent black.
  const UiPicture* masked = pm.GetPicture(u"green.png", u"", 0xFF00FF00u);
  ASSERT_NE(nullptr, masked);
  EXPECT_TRUE(masked->hasAlpha);
  EXPECT_EQ(0u, (*pm.GetPicturePixels(*masked))[0]);
  // Another window decodes its own.
  auto* w2 = new TestWnd(L"paint.xml");
  WindowHolder h2(w2);
  ASSERT_NE(nullptr, h2.Create());
  EXPECT_NE(half, w2->GetPaintManager().GetPicture(u"half_red.png", u"", 0));
}

// ---------------------------------------------------------------- layered windows

TEST(ToolkitLayered, DrawsThroughTheLayeredBitmap) {
  // A plain window behind, so that what the layered window leaves transparent has a colour.
  auto* back = new TestWnd(L"paint.xml");
  WindowHolder hb(back);
  ASSERT_NE(nullptr, hb.Create());
  auto* w = new TestWnd(L"layered.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  const int X = 500, Y = 100;
  ShowAt(hb, X, Y);
  ShowAt(h, X, Y);
  ASSERT_TRUE(GetWindowLongW(h.hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) << "added at the first paint";
  CPaintManagerUI& pm = w->GetPaintManager();
  const uint32_t* bits = pm.GetLayeredBits();
  ASSERT_NE(nullptr, bits);
  EXPECT_EQ(200, pm.GetLayeredSize().cx);
  EXPECT_EQ(100, pm.GetLayeredSize().cy);
  auto dib = [&](int x, int y) { return bits[size_t(y) * 200 + x]; };
  EXPECT_EQ(0xFFFFFFFFu, dib(5, 90)) << "opaque picture keeps alpha 255";
  EXPECT_EQ(0u, dib(150, 50)) << "fully transparent part stays 0";
  // Black text is drawn as (0,0,1): GDI leaves alpha 0, the fix-up makes it 255.
  int textPixels = 0, tx = -1, ty = -1;
  for (int y = 10; y < 70; ++y)
    for (int x = 10; x < 90; ++x)
      if (dib(x, y) == 0xFF000001u) {
        ++textPixels;
        tx = x;
        ty = y;
      }
  EXPECT_GT(textPixels, 20);
  PumpToolkit(200);
  qv::test::SaveScreenshot("toolkit_layered");
  ScreenGrab g(X, Y, 200, 100);
  EXPECT_EQ(0xFFFFFFu, g.At(X + 5, Y + 90));
  EXPECT_EQ(0x0000FFu, g.At(X + 190, Y + 90)) << "the window behind shows through";
  ASSERT_GE(tx, 0);
  EXPECT_TRUE(Near(g.At(X + tx, Y + ty), 0x000001, 1)) << "the text is visible";
  // Repainting a part clears and repaints only that part.
  CControlUI* label = w->FindControl(L"black");
  ASSERT_NE(nullptr, label);
  label->SetVisible(false);
  UpdateWindow(h.hwnd);
  PumpToolkit(100);
  EXPECT_EQ(0xFFFFFFFFu, dib(tx, ty)) << "the text is gone, the white picture under it remains";
  // Only the invalid area is cleared and painted again; the rest of the bitmap is kept.
  uint32_t* writable = const_cast<uint32_t*>(bits);
  writable[size_t(90) * 200 + 190] = 0xFF123456u;
  RECT part{0, 0, 50, 50};
  InvalidateRect(h.hwnd, &part, FALSE);
  UpdateWindow(h.hwnd);
  EXPECT_EQ(0xFF123456u, dib(190, 90)) << "outside the invalid area";
  // A repaint that changes no pixel (the same calls as the frame on the screen, as after a move)
  // is neither composed nor pushed: the bitmap is left as it is.
  InvalidateRect(h.hwnd, nullptr, FALSE);
  UpdateWindow(h.hwnd);
  EXPECT_EQ(0xFF123456u, dib(190, 90)) << "an unchanged frame is not composed again";
  // A changed frame is composed again over the whole invalid area.
  label->SetVisible(true);
  InvalidateRect(h.hwnd, nullptr, FALSE);
  UpdateWindow(h.hwnd);
  EXPECT_EQ(0u, dib(190, 90)) << "cleared when invalid";
  // A new size recreates the bitmap.
  SetWindowPos(h.hwnd, nullptr, 0, 0, 180, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateWindow(h.hwnd);
  EXPECT_EQ(180, pm.GetLayeredSize().cx);
  EXPECT_EQ(90, pm.GetLayeredSize().cy);
}

// A blended picture drawn at its own size as the first thing onto the cleared bitmap is copied,
// not blended: the frame is the one GDI's blend gives, which a first call that draws nothing (a
// transparent fill) forces.
TEST(ToolkitLayered, FirstPictureOntoTheClearedBitmapMatchesTheBlend) {
  auto* w = new TestWnd(L"layered_states.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  // The pictures of the layout, from the window's own cache (no paint needed).
  CPaintManagerUI& pm = w->GetPaintManager();
  const UiPicture* shape = pm.GetPicture(u"halfshape.png", u"", 0);
  const UiPicture* half = pm.GetPicture(u"half_red.png", u"", 0);
  ASSERT_TRUE(shape && half) << "pictures of the layout";
  auto picture = [](const UiPicture* p, UiRect target, UiRect source) {
    qv::win::DrawCall c;
    c.kind = qv::win::DrawCall::Picture;
    c.rc = target;
    c.source = source;
    c.blend = true;
    c.handle = p->native;
    c.picture = p;
    return c;
  };
  auto inClip = [](qv::win::DrawCall c, UiRect clip) {
    c.clip = clip;
    return c;
  };
  qv::win::DrawCall nothing;
  nothing.kind = qv::win::DrawCall::Fill;
  nothing.rc = UiRect{0, 0, 1, 1};
  const UiRect all{0, 0, 200, 100}, red{0, 0, 20, 20};
  struct Case {
    const char* label;
    std::vector<qv::win::DrawCall> calls;
  } cases[] = {
      {"at its own size", {picture(shape, all, all)}},
      {"half transparent", {picture(half, UiRect{7, 3, 27, 23}, red), picture(shape, all, all)}},
      {"partly outside the bitmap", {picture(shape, UiRect{-7, -5, 193, 95}, all)}},
      {"a part of the picture", {picture(shape, UiRect{60, 10, 140, 60}, UiRect{50, 20, 130, 70})}},
      {"inside an open clip", {inClip(picture(shape, all, all), UiRect{5, 5, 60, 40})}},
  };
  constexpr int W = 150, H = 90;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto compose = [&](bool forceBlend) {
      std::vector<qv::win::DrawCall> calls = c.calls;
      if (forceBlend) calls.insert(calls.begin(), nothing);
      CMemoryDC dib;
      EXPECT_TRUE(dib.CreateDib(W, H));
      if (!dib) return std::vector<uint32_t>();
      CFrameCache cache;
      cache.Compose(dib.GetDC(), dib.GetBits(), SIZE{W, H}, RECT{0, 0, W, H}, std::move(calls), &pm);
      GdiFlush();
      return std::vector<uint32_t>(dib.GetBits(), dib.GetBits() + size_t(W) * H);
    };
    const std::vector<uint32_t> copied = compose(false), blended = compose(true);
    ASSERT_EQ(copied.size(), blended.size());
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < copied.size(); ++i)
      if (copied[i] != blended[i] && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0u) << "first at " << first % W << "," << first / W << ": actual " << Hex(copied[first])
                          << ", expected " << Hex(blended[first]);
    size_t drawn = 0;
    for (uint32_t px : blended) drawn += px != 0;
    EXPECT_GT(drawn, 0u) << "the picture was drawn";
  }
}

// A layered frame starts from the composed copy of what did not change since the last paint; its
// pixels are those of a frame drawn from scratch. The label after the button overlaps it, its
// opaque fill needs the alpha fix-up, and the button's normal picture is half transparent.
TEST(ToolkitLayered, FramesFromTheComposedCopyMatchFramesDrawnFromScratch) {
  constexpr int W = 200, H = 100;
  auto frame = [](TestWnd* w) {
    const uint32_t* b = w->GetPaintManager().GetLayeredBits();
    return b ? std::vector<uint32_t>(b, b + size_t(W) * H) : std::vector<uint32_t>();
  };
  auto same = [](const std::vector<uint32_t>& actual,
                 const std::vector<uint32_t>& expected) -> ::testing::AssertionResult {
    if (actual.size() != expected.size())
      return ::testing::AssertionFailure() << "size " << actual.size() << ", expected " << expected.size();
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < actual.size(); ++i)
      if (actual[i] != expected[i] && differ++ == 0) first = i;
    if (differ == 0) return ::testing::AssertionSuccess();
    char at[96];
    snprintf(at, sizeof at, "%zu pixels differ; first at %zu,%zu: actual %08X, expected %08X", differ, first % W,
             first / W, actual[first], expected[first]);
    return ::testing::AssertionFailure() << at;
  };
  const LPARAM onButton = MAKELPARAM(30, 20), away = MAKELPARAM(190, 95);
  auto move = [](HWND hwnd, LPARAM where) {
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, where);
    UpdateWindow(hwnd);
  };

  auto* a = new TestWnd(L"layered_states.xml");
  WindowHolder ha(a);
  ASSERT_NE(nullptr, ha.Create());
  ShowAt(ha, 100, 400);
  const std::vector<uint32_t> normal = frame(a);
  ASSERT_FALSE(normal.empty());
  move(ha.hwnd, onButton);
  const std::vector<uint32_t> hot = frame(a);
  ASSERT_FALSE(same(hot, normal)) << "the hover changes the frame";
  move(ha.hwnd, away);
  EXPECT_TRUE(same(frame(a), normal)) << "back to normal";
  move(ha.hwnd, onButton);
  EXPECT_TRUE(same(frame(a), hot)) << "hot again";
  InvalidateRect(ha.hwnd, nullptr, FALSE);
  UpdateWindow(ha.hwnd);
  EXPECT_TRUE(same(frame(a), hot)) << "a full repaint while hot";
  RECT label{40, 30, 120, 70};
  InvalidateRect(ha.hwnd, &label, FALSE);
  UpdateWindow(ha.hwnd);
  EXPECT_TRUE(same(frame(a), hot)) << "a repaint of the label only";

  // The reference of the hot state: a window whose first frame is drawn hot.
  auto* b = new TestWnd(L"layered_states.xml");
  WindowHolder hb(b);
  ASSERT_NE(nullptr, hb.Create(nullptr, WS_OVERLAPPEDWINDOW, 0, false));
  SendMessageW(hb.hwnd, WM_MOUSEMOVE, 0, onButton);
  ::ShowWindow(hb.hwnd, SW_SHOWNA);
  ShowAt(hb, 400, 400);
  EXPECT_TRUE(same(hot, frame(b))) << "hot after changes against hot from scratch";
}

// A control's change to a shown layered window inside a message of the window is on the screen
// when that message has been handled, without the system's update region; outside a message it
// goes to the update region (painted at the next WM_PAINT). A hidden window's changes are painted
// when it is shown again (Wine keeps no update region for a hidden window).
// The layered window of layered_states.xml, created in `h` and shown with its first frame pushed.
::testing::AssertionResult ShowLayeredStates(WindowHolder& h) {
  if (!h.Create()) return ::testing::AssertionFailure() << "the window could not be created";
  ShowAt(h, 100, 400);
  if (!h.wnd->GetPaintManager().GetLayeredBits()) return ::testing::AssertionFailure() << "no frame was pushed";
  return ::testing::AssertionSuccess();
}

TEST(ToolkitLayered, AChangeInsideAMessageIsPushedOnceTheMessageHasBeenHandled) {
  constexpr UINT kChange = WM_APP + 1, kNested = WM_APP + 2;
  const RECT labelRect{40, 30, 120, 70};
  struct Row {
    const char* label;
    bool hidden;         // the window is hidden when the change comes
    bool insideMessage;  // the change is made by a message of the window, else by the test itself
    bool nested;         // after the change the handler sends the window another message
    bool throws;         // the handler throws after the change
    bool pushed;         // the change is in the layered bitmap when the message returns
  };
  const Row rows[] = {
      {"inside a message", false, true, false, false, true},
      {"outside any message", false, false, false, false, false},
      {"inside a message of the hidden window", true, true, false, false, false},
      {"outside any message, the window hidden", true, false, false, false, false},
      {"before a nested message", false, true, true, false, true},
      {"inside a message an exception leaves", false, true, false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    auto* w = new TestWnd(L"layered_states.xml");
    WindowHolder h(w);
    ASSERT_TRUE(ShowLayeredStates(h));
    const uint32_t* bits = w->GetPaintManager().GetLayeredBits();
    auto probe = [&] { return bits[size_t(50) * 200 + 100]; };  // inside the label, off the button
    const uint32_t shown = probe();
    ASSERT_EQ(0xFF808080u, shown) << "the grey label";
    CControlUI* label = w->FindControl(L"after");
    ASSERT_NE(nullptr, label);
    bool pushedBeforeReturn = false;
    w->onCustom = [&](UINT msg, WPARAM, LPARAM, BOOL& handled) -> LRESULT {
      if (msg != kChange) return 0;
      handled = TRUE;
      label->SetVisible(false);
      if (row.nested) {
        SendMessageW(h.hwnd, kNested, 0, 0);
        pushedBeforeReturn = probe() != shown;
      }
      if (row.throws) throw std::runtime_error("the handler fails");
      return 0;
    };
    if (row.hidden) ::ShowWindow(h.hwnd, SW_HIDE);
    ValidateRect(h.hwnd, nullptr);
    if (row.insideMessage) {
      SendMessageW(h.hwnd, kChange, 0, 0);
    } else {
      label->SetVisible(false);
    }
    EXPECT_EQ(row.pushed, probe() != shown) << "pixel " << Hex(probe()) << ", the label's " << Hex(shown);
    if (row.nested) {
      EXPECT_TRUE(pushedBeforeReturn) << "pushed at the end of the nested message";
    }
    RECT update{};
    const BOOL hasUpdate = GetUpdateRect(h.hwnd, &update, FALSE);
    if (row.pushed) {
      EXPECT_FALSE(hasUpdate) << "nothing left for the system to paint";
    } else {
      // A hidden window has no update region under Wine; showing it invalidates all of it.
      if (!row.hidden) {
        RECT both{};
        UnionRect(&both, &update, &labelRect);
        ASSERT_TRUE(hasUpdate) << "the change is in the update region";
        EXPECT_TRUE(EqualRect(&both, &update)) << "update " << update.left << "," << update.top << " " << update.right
                                               << "," << update.bottom << ", expected to hold the label's 40,30 120,70";
      }
      if (row.hidden) ::ShowWindow(h.hwnd, SW_SHOWNA);
      UpdateWindow(h.hwnd);
      EXPECT_NE(shown, probe()) << "painted at WM_PAINT";
    }
    w->onCustom = nullptr;
  }
}

// A layered window keeps its pixels when it moves: a window that invalidates all of itself on every
// move (as the login window does) gets no paint round for it while its frame on the screen is
// current; when something did change, or the screen may not show the frame, the paint comes.
TEST(ToolkitLayered, AMoveAnswersItsRepaintWhileTheFrameOnTheScreenIsCurrent) {
  struct Row {
    const char* label;
    std::function<void(TestWnd&)> before;  // done before the move, outside any message
    bool painted;                          // a WM_PAINT came for the move
  };
  const Row rows[] = {
      {"nothing changed since the frame", [](TestWnd&) {}, false},
      {"a control changed outside any message", [](TestWnd& w) { w.FindControl(L"after")->SetVisible(false); }, true},
      {"the screen may not show the frame", [](TestWnd& w) { w.GetPaintManager().MarkScreenStale(); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    auto* w = new TestWnd(L"layered_states.xml");
    WindowHolder h(w);
    ASSERT_TRUE(ShowLayeredStates(h));
    int paints = 0;
    w->onCustom = [&](UINT msg, WPARAM, LPARAM, BOOL&) -> LRESULT {
      if (msg == WM_MOVE) InvalidateRect(h.hwnd, nullptr, TRUE);
      if (msg == WM_PAINT) ++paints;
      return 0;
    };
    row.before(*w);
    SetWindowPos(h.hwnd, nullptr, 130, 420, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT update{};
    EXPECT_EQ(row.painted, GetUpdateRect(h.hwnd, &update, FALSE) != FALSE)
        << "update " << update.left << "," << update.top << " " << update.right << "," << update.bottom;
    PumpToolkit(100);
    EXPECT_EQ(row.painted, paints > 0) << paints << " WM_PAINT";
    EXPECT_FALSE(GetUpdateRect(h.hwnd, &update, FALSE)) << "nothing left to paint";
    w->onCustom = nullptr;
  }
}

// While the layout's first frame waits ("windowinit" deferred while the layout hook runs), a move
// gets its paint even though the frame composed so far is on the screen.
TEST(ToolkitLayered, AMoveWhileTheFirstFrameWaitsGetsItsPaint) {
  auto* w = new TestWnd(L"layered_states.xml");
  WindowHolder h(w);
  bool pushed = false, updateAfterMove = false;
  int paints = 0;
  w->onLayoutReady = [&] {
    const HWND hwnd = w->GetHWND();
    ::ShowWindow(hwnd, SW_SHOWNA);
    UpdateWindow(hwnd);  // composed and pushed; "windowinit" not sent yet
    pushed = w->GetPaintManager().GetLayeredBits() != nullptr;
    w->onCustom = [&](UINT msg, WPARAM, LPARAM, BOOL&) -> LRESULT {
      if (msg == WM_MOVE) InvalidateRect(hwnd, nullptr, TRUE);
      if (msg == WM_PAINT) ++paints;
      return 0;
    };
    SetWindowPos(hwnd, nullptr, 130, 420, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT update{};
    updateAfterMove = GetUpdateRect(hwnd, &update, FALSE) != FALSE;
    UpdateWindow(hwnd);
    w->onCustom = nullptr;
  };
  ASSERT_NE(nullptr, h.Create());
  EXPECT_TRUE(pushed) << "a frame was pushed inside the hook";
  EXPECT_TRUE(updateAfterMove) << "the move's repaint was answered before the first frame";
  EXPECT_EQ(1, paints) << "WM_PAINT for the move";
  auto windowinits = [&] { return std::count(w->events.begin(), w->events.end(), "windowinit"); };
  EXPECT_EQ(0, windowinits()) << "not sent inside the hook";
  EXPECT_TRUE(PumpToolkitUntil([&] { return windowinits() > 0; }, 2000)) << "sent once the hook has returned";
  PumpToolkit(50);
  EXPECT_EQ(1, windowinits());
}

// The focus dots are laid over the frame without a repaint of any control: a move after the system
// showed them (WM_UPDATEUISTATE) gets its paint, so that they reach the screen.
TEST(ToolkitLayered, AMoveAfterTheFocusDotsChangedGetsItsPaint) {
  auto* w = new TestWnd(L"layered_states.xml");
  WindowHolder h(w);
  ASSERT_TRUE(ShowLayeredStates(h));
  SetForegroundWindow(h.hwnd);
  SetFocus(h.hwnd);
  ASSERT_TRUE(PumpToolkitUntil([&] { return GetFocus() == h.hwnd; }, 3000)) << "the window has the focus";
  CPaintManagerUI& pm = w->GetPaintManager();
  pm.GetInputRouter().SetFocus(w->FindControl(L"hover"));
  UpdateWindow(h.hwnd);
  PumpToolkit(100);
  ASSERT_FALSE(pm.GetKeyboardFocus().CuesShown()) << "focused without a key: no dots yet";
  int paints = 0;
  w->onCustom = [&](UINT msg, WPARAM, LPARAM, BOOL&) -> LRESULT {
    if (msg == WM_MOVE) InvalidateRect(h.hwnd, nullptr, TRUE);
    if (msg == WM_PAINT) ++paints;
    return 0;
  };
  SendMessageW(h.hwnd, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  ASSERT_TRUE(pm.GetKeyboardFocus().CuesShown());
  SetWindowPos(h.hwnd, nullptr, 130, 420, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(h.hwnd, &update, FALSE)) << "the move's repaint was answered without the dots";
  PumpToolkit(100);
  EXPECT_GT(paints, 0) << "WM_PAINT for the move";
  EXPECT_TRUE(pm.GetKeyboardFocus().CueIsCurrent()) << "the dots are in the frame on the screen";
  w->onCustom = nullptr;
}

// Where a layered window is fully transparent, the mouse reaches the window behind.
TEST(ToolkitLayered, TransparentPixelsLetTheMouseThrough) {
  auto* back = new TestWnd(L"paint.xml");
  WindowHolder hb(back);
  ASSERT_NE(nullptr, hb.Create());
  auto* w = new TestWnd(L"layered.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  const int X = 500, Y = 300;
  ShowAt(hb, X, Y);
  ShowAt(h, X, Y);
  EXPECT_EQ(h.hwnd, WindowFromPoint(POINT{X + 20, Y + 50}));
  HWND behind = WindowFromPoint(POINT{X + 150, Y + 50});
  // On Windows a fully transparent pixel of the layered window belongs to the window behind.
  QV_EXPECT_WINE_DIFFERS("WindowFromPoint ignores the per-pixel alpha of UpdateLayeredWindow windows");
  EXPECT_EQ(hb.hwnd, behind);
}

}  // namespace
