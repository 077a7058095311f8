// Windows laid out at a display scale under Wine, the window's DPI given through the DPI seam
// (qv::win::SetWindowDpiSourceForTesting): Wine gives every window the one system DPI and cannot
// move a window between monitors of different DPI.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "toolkit/layout/window_scale.h"
#include "toolkit/win/toolkit_test_util.h"
#include "toolkit/win/window_dpi.h"

using qv::layout::UiScale;
using qv::test::PumpToolkit;
using qv::test::ShowAt;
using qv::test::TestWnd;
using qv::test::WindowHolder;

namespace {

int g_dpi = 96;
int SeamDpi(HWND) { return g_dpi; }

std::string Hex(uint32_t v) {
  char b[16];
  snprintf(b, sizeof b, "%08X", v);
  return b;
}

// A test window that counts OnScaleChanged and may force the scale ChooseScale gives, or take
// the fit rule (FitScale) as the login and game windows do.
class ScaledWnd : public TestWnd {
 public:
  explicit ScaledWnd(const wchar_t* layout = L"scaled.xml", bool fit = false) : TestWnd(layout), m_bFit(fit) {}
  UiScale ChooseScale(int dpi, const RECT& workArea) override {
    chosenFor.push_back(dpi);
    if (forced.dpi) return forced;
    return m_bFit ? FitScale(dpi, workArea) : TestWnd::ChooseScale(dpi, workArea);
  }
  void OnScaleChanged() override { ++scaleChanges; }
  UiScale forced{0};
  std::vector<int> chosenFor;
  int scaleChanges = 0;

 private:
  bool m_bFit;
};

class WindowScale : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::test::EnsureArchive();
    qv::win::SetWindowDpiSourceForTesting(&SeamDpi);
  }
  void TearDown() override {
    qv::win::SetWindowDpiSourceForTesting(nullptr);
    g_dpi = 96;
  }
};

SIZE WindowSize(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

LONG FontHeight(HFONT font) {
  LOGFONTW lf = {};
  GetObjectW(font, sizeof lf, &lf);
  return lf.lfHeight;
}

// The layered bitmap's pixel at a client point.
uint32_t Pixel(CPaintManagerUI& pm, int x, int y) {
  const uint32_t* bits = pm.GetLayeredBits();
  return bits ? bits[size_t(y) * size_t(pm.GetLayeredSize().cx) + size_t(x)] : 0;
}

constexpr uint32_t kBlue = 0xFF0000FF, kMagenta = 0xFFFF00FF, kCyan = 0xFF00FFFF;

TEST_F(WindowScale, CreatedAtTheWindowsDpi) {
  struct Row {
    const char* label;
    int dpi;
    SIZE size;             // the window: 100 x 60 at 1x
    UiRect button;         // (10, 30) 20 x 10 at 1x
    int pictureDpi;        // the scale of the pixels the button draws
    uint32_t left, right;  // the button's colours near its left and right edges
    LONG fontHeight;
    POINT minTrack;
  } rows[] = {
      {"1x: the 1x picture", 96, {100, 60}, {10, 30, 30, 40}, 96, kBlue, kBlue, -12, {80, 50}},
      {"1.25x: the 2x picture scaled down", 120, {125, 75}, {13, 38, 38, 50}, 120, kMagenta, kCyan, -15, {100, 63}},
      {"1.5x: the 2x picture scaled down", 144, {150, 90}, {15, 45, 45, 60}, 144, kMagenta, kCyan, -18, {120, 75}},
      {"2x: the 2x picture as it is", 192, {200, 120}, {20, 60, 60, 80}, 192, kMagenta, kCyan, -24, {160, 100}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    g_dpi = r.dpi;
    auto* w = new ScaledWnd();
    WindowHolder h(w);
    ASSERT_NE(nullptr, h.Create());
    CPaintManagerUI& pm = w->GetPaintManager();
    EXPECT_EQ(pm.GetScale().dpi, r.dpi);
    const SIZE size = WindowSize(h.hwnd);
    EXPECT_EQ(size.cx, r.size.cx);
    EXPECT_EQ(size.cy, r.size.cy);
    ShowAt(h, 200, 150);
    CControlUI* btn = w->FindControl(L"btn");
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->GetRect(), r.button) << "button at (" << btn->GetRect().left << "," << btn->GetRect().top << ")-("
                                        << btn->GetRect().right << "," << btn->GetRect().bottom << ")";
    const UiPicture* pic = pm.GetPicture(u"scaled/btn.png", u"", 0);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->dpi, r.pictureDpi);
    EXPECT_EQ(pic->width, r.button.right - r.button.left) << "resampled to the size the layout gives it";
    const int midY = (r.button.top + r.button.bottom) / 2;
    EXPECT_EQ(Hex(Pixel(pm, r.button.left + 1, midY)), Hex(r.left));
    EXPECT_EQ(Hex(Pixel(pm, r.button.right - 2, midY)), Hex(r.right));
    EXPECT_EQ(FontHeight(pm.GetFontHandle(0)), r.fontHeight);
    MINMAXINFO mmi = {};
    SendMessageW(h.hwnd, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, r.minTrack.x);
    EXPECT_EQ(mmi.ptMinTrackSize.y, r.minTrack.y);
    // The drag area ends at 20 x the scale: a point just below it drags only at a larger scale.
    RECT wr;
    GetWindowRect(h.hwnd, &wr);
    const LRESULT hit = SendMessageW(h.hwnd, WM_NCHITTEST, 0, MAKELPARAM(wr.left + 50, wr.top + 22));
    EXPECT_EQ(hit, r.dpi == 96 ? HTCLIENT : HTCAPTION);
  }
}

TEST_F(WindowScale, DpiChangedLaysTheWindowOutAgainAtTheSuggestedRectangle) {
  g_dpi = 96;
  auto* w = new ScaledWnd();
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  ShowAt(h, 200, 150);
  CPaintManagerUI& pm = w->GetPaintManager();
  ASSERT_GT(pm.GetPictureCacheSize(), 0u) << "the first frame's pictures";
  ASSERT_EQ(Hex(Pixel(pm, 11, 35)), Hex(kBlue));

  // The window comes onto a 1.5x monitor: Windows suggests its rectangle there.
  g_dpi = 144;
  RECT suggested{300, 200, 450, 290};
  EXPECT_EQ(0, SendMessageW(h.hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), LPARAM(&suggested)));
  EXPECT_EQ(w->chosenFor, (std::vector<int>{96, 144}));
  EXPECT_EQ(w->scaleChanges, 1);
  EXPECT_EQ(pm.GetScale().dpi, 144);
  EXPECT_EQ(pm.GetPictureCacheSize(), 0u) << "the pictures of the old scale are released";
  EXPECT_EQ(FontHeight(pm.GetFontHandle(0)), -18) << "the fonts are made again at the new scale";
  RECT wr;
  GetWindowRect(h.hwnd, &wr);
  EXPECT_EQ(wr.left, 300);
  EXPECT_EQ(wr.top, 200);
  EXPECT_EQ(wr.right, 450);
  EXPECT_EQ(wr.bottom, 290);
  EXPECT_EQ(pm.GetRoot()->GetRect(), (UiRect{0, 0, 150, 90}));
  EXPECT_EQ(w->FindControl(L"btn")->GetRect(), (UiRect{15, 45, 45, 60}));
  RedrawWindow(h.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  PumpToolkit(100);
  EXPECT_EQ(Hex(Pixel(pm, 16, 52)), Hex(kMagenta)) << "drawn from the 2x set after the change";
  EXPECT_EQ(pm.GetLayeredSize().cx, 150);
}

TEST_F(WindowScale, DpiChangedTakesTheLayoutsSizeWhenTheWindowChoseAnotherScale) {
  g_dpi = 96;
  auto* w = new ScaledWnd();
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  ShowAt(h, 200, 150);
  // A window that does not fit at the new DPI keeps a smaller scale: its own size there, at the
  // suggested place.
  w->forced = UiScale{120};
  g_dpi = 192;
  RECT suggested{300, 200, 500, 320};
  SendMessageW(h.hwnd, WM_DPICHANGED, MAKEWPARAM(192, 192), LPARAM(&suggested));
  RECT wr;
  GetWindowRect(h.hwnd, &wr);
  EXPECT_EQ(wr.left, 300);
  EXPECT_EQ(wr.top, 200);
  EXPECT_EQ(wr.right - wr.left, 125);
  EXPECT_EQ(wr.bottom - wr.top, 75);
  EXPECT_EQ(w->GetPaintManager().GetScale().dpi, 120);
  EXPECT_EQ(w->FindControl(L"btn")->GetRect(), (UiRect{13, 38, 38, 50}));
}

// Shows the window at (0, 0), maximised if asked; false when it did not maximise.
bool ShowAtOrigin(WindowHolder& h, bool maximised) {
  ShowAt(h, 0, 0);
  if (!maximised) return true;
  ShowWindow(h.hwnd, SW_MAXIMIZE);
  PumpToolkit(50);
  return IsZoomed(h.hwnd) != FALSE;
}

// On WM_DPICHANGED a window with a layout size that is not maximised takes its layout's size at the
// new scale, its fit rule included, at the suggested place; Windows' suggested size is its current
// one scaled linearly. The harness's screen is 1600 x 1000 (the fit window is the login window's
// 996 x 681 at 1x).
TEST_F(WindowScale, DpiChangedSizesTheWindowFromItsLayout) {
  struct Row {
    const char* label;
    const wchar_t* layout;
    bool fit;
    int from, to;    // the DPI at creation, the new DPI
    bool maximised;  // maximised before the change
    SIZE suggested;  // the size Windows suggests (at 300, 0)
    int scale;       // the scale the window takes
    SIZE size;       // and its size then
  } rows[] = {
      {"fit scale 141 on 1600 x 1000 to 96: the layout's 996 x 681, not 975 x 667",
       L"fit.xml",
       true,
       144,
       96,
       false,
       {975, 667},
       96,
       {996, 681}},
      {"96 to 144 on 1600 x 1000: the fit rule's 1463 x 1000, not 1494 x 1022",
       L"fit.xml",
       true,
       96,
       144,
       false,
       {1494, 1022},
       141,
       {1463, 1000}},
      {"a suggestion a pixel off: the layout's 150 x 90",
       L"scaled.xml",
       false,
       96,
       144,
       false,
       {151, 91},
       144,
       {150, 90}},
      {"maximised: the suggested size", L"scaled.xml", false, 96, 144, true, {1600, 1000}, 144, {1600, 1000}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    g_dpi = r.from;
    auto* w = new ScaledWnd(r.layout, r.fit);
    WindowHolder h(w);
    ASSERT_NE(nullptr, h.Create());
    ASSERT_TRUE(ShowAtOrigin(h, r.maximised));
    g_dpi = r.to;
    RECT suggested{300, 0, 300 + r.suggested.cx, r.suggested.cy};
    SendMessageW(h.hwnd, WM_DPICHANGED, MAKEWPARAM(r.to, r.to), LPARAM(&suggested));
    EXPECT_EQ(w->GetPaintManager().GetScale().dpi, r.scale);
    RECT wr;
    GetWindowRect(h.hwnd, &wr);
    EXPECT_EQ(wr.left, 300);
    EXPECT_EQ(wr.top, 0);
    EXPECT_EQ(wr.right - wr.left, r.size.cx);
    EXPECT_EQ(wr.bottom - wr.top, r.size.cy);
    EXPECT_EQ(w->GetPaintManager().GetRoot()->GetRect(), (UiRect{0, 0, r.size.cx, r.size.cy}))
        << "laid out at its new size";
  }
}

// Windows 10 1703 and later ask WM_GETDPISCALEDSIZE first; the answer is the size WM_DPICHANGED
// then gives the window, so that Windows suggests a rectangle of that size.
TEST_F(WindowScale, GetDpiScaledSizeAnswersTheLayoutsSizeAtTheNewScale) {
  constexpr UINT kGetDpiScaledSize = 0x02E4;
  struct Row {
    const char* label;
    const wchar_t* layout;
    bool fit;
    bool maximised;
    int to;
    BOOL answered;
    SIZE size;  // the SIZE after the call (given as 10 x 10)
  } rows[] = {
      {"to 144 on 1600 x 1000: the fit rule's 1463 x 1000", L"fit.xml", true, false, 144, TRUE, {1463, 1000}},
      {"to 120: the layout at 1.25", L"fit.xml", true, false, 120, TRUE, {1245, 851}},
      {"without the fit rule: the layout at 1.5", L"scaled.xml", false, false, 144, TRUE, {150, 90}},
      {"maximised: not answered, Windows scales linearly", L"scaled.xml", false, true, 144, FALSE, {10, 10}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    g_dpi = 96;
    auto* w = new ScaledWnd(r.layout, r.fit);
    WindowHolder h(w);
    ASSERT_NE(nullptr, h.Create());
    ASSERT_TRUE(ShowAtOrigin(h, r.maximised));
    SIZE size{10, 10};
    EXPECT_EQ(SendMessageW(h.hwnd, kGetDpiScaledSize, WPARAM(r.to), LPARAM(&size)), r.answered);
    EXPECT_EQ(size.cx, r.size.cx);
    EXPECT_EQ(size.cy, r.size.cy);
    EXPECT_EQ(w->GetPaintManager().GetScale().dpi, 96) << "asking changes nothing";
  }
}

// Messages that carry a pointer, posted by anyone with any value, reach no window: the window
// survives and keeps its scale and place. The same messages sent are read.
TEST_F(WindowScale, PostedDpiMessagesWithBogusPointersReachNoWindow) {
  g_dpi = 96;
  auto* w = new ScaledWnd();
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  ShowAt(h, 200, 150);
  g_dpi = 144;
  ASSERT_TRUE(PostMessageW(h.hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), LPARAM(0x10)));
  ASSERT_TRUE(PostMessageW(h.hwnd, 0x02E4 /* WM_GETDPISCALEDSIZE */, 144, LPARAM(0x10)));
  PumpToolkit(100);
  EXPECT_EQ(w->chosenFor, (std::vector<int>{96})) << "no posted DPI message was acted on";
  EXPECT_EQ(w->GetPaintManager().GetScale().dpi, 96);
  const SIZE size = WindowSize(h.hwnd);
  EXPECT_EQ(size.cx, 100);
  EXPECT_EQ(size.cy, 60);
  // Sent, the same message is read.
  RECT suggested{300, 200, 450, 290};
  SendMessageW(h.hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), LPARAM(&suggested));
  EXPECT_EQ(w->GetPaintManager().GetScale().dpi, 144);
}

// No Windows setting gives less than 96 dots per inch; a LogPixels below it (set by hand) lays the
// window out at 1x, not below.
TEST_F(WindowScale, DpiBelow96IsTakenAs96) {
  for (int dpi : {95, 72, 24, 1}) {
    SCOPED_TRACE(dpi);
    g_dpi = dpi;
    auto* w = new ScaledWnd();
    WindowHolder h(w);
    ASSERT_NE(nullptr, h.Create());
    EXPECT_EQ(qv::win::WindowDpi(h.hwnd), 96);
    EXPECT_EQ(w->GetPaintManager().GetScale().dpi, 96);
    const SIZE size = WindowSize(h.hwnd);
    EXPECT_EQ(size.cx, 100);
    EXPECT_EQ(size.cy, 60);
  }
}

}  // namespace
