// The message loop under Wine: accelerator translators before the pre-message filters, the
// manager the pre-translation chooses (binding order, parent chain), the loop's end at WM_QUIT.
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/win/toolkit_test_util.h"

using qv::test::kPrivateMessage;
using qv::test::PostAltF4;
using qv::test::PumpToolkit;
using qv::test::PumpToolkitUntil;
using qv::test::TestWnd;
using qv::test::WindowHolder;

namespace {

struct RecordingTranslator final : ITranslateAccelerator {
  LRESULT result = S_FALSE;
  std::vector<UINT> seen;
  UINT consumes = WM_SYSKEYDOWN;  // only this message is ever consumed
  LRESULT TranslateAccelerator(MSG* pMsg) override {
    seen.push_back(pMsg->message);
    return pMsg->message == consumes ? result : S_FALSE;
  }
};

TEST(ToolkitPreTranslate, TranslatorsComeBeforeFilters) {
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  RecordingTranslator t;
  t.result = S_OK;
  w->GetPaintManager().AddTranslateAccelerator(&t);
  PostAltF4(h.hwnd);
  PumpToolkit(200);
  EXPECT_TRUE(w->clicks.empty()) << "a translator that consumed the key keeps it from the Alt+F4 filter";
  ASSERT_FALSE(t.seen.empty());
  EXPECT_EQ(UINT(WM_SYSKEYDOWN), t.seen[0]);
  t.result = S_FALSE;
  PostAltF4(h.hwnd);
  ASSERT_TRUE(PumpToolkitUntil([&] { return w->finished; }, 2000));
  EXPECT_EQ(1u, w->clicks.size());
  w->GetPaintManager().RemoveTranslateAccelerator(&t);
}

// The manager asked for a child window's message: the first in binding order whose window is
// the target or one of its ancestors; for a top-level window its own manager.
TEST(ToolkitPreTranslate, ManagerChosenByBindingOrderAndParentChain) {
  auto* a = new TestWnd(L"noclose.xml");
  WindowHolder ha(a);
  ASSERT_NE(nullptr, ha.Create());
  auto* b = new TestWnd(L"noclose.xml");  // a toolkit window inside a, bound after it
  WindowHolder hb(b);
  ASSERT_NE(nullptr, hb.Create(ha.hwnd, WS_CHILD | WS_VISIBLE));
  auto* d = new TestWnd(L"noclose.xml");  // a top-level window owned by a
  WindowHolder hd(d);
  ASSERT_NE(nullptr, hd.Create(ha.hwnd, 0));
  HWND c =
      CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, hb.hwnd, nullptr, g_hInstance, nullptr);
  RecordingTranslator ta, tb, td;
  a->GetPaintManager().AddTranslateAccelerator(&ta);
  b->GetPaintManager().AddTranslateAccelerator(&tb);
  d->GetPaintManager().AddTranslateAccelerator(&td);
  struct Case {
    const char* label;
    HWND target;
    RecordingTranslator* expected;
  } cases[] = {{"grandchild of a, child of b", c, &ta},
               {"b itself (a child window)", hb.hwnd, &ta},
               {"a (top level)", ha.hwnd, &ta},
               {"d (top level, owned by a)", hd.hwnd, &td}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    ta.seen.clear();
    tb.seen.clear();
    td.seen.clear();
    PostMessageW(k.target, WM_APP + 7, 0, 0);
    PumpToolkit(50);
    for (RecordingTranslator* t : {&ta, &tb, &td}) {
      size_t n = 0;
      for (UINT m : t->seen) n += m == WM_APP + 7;
      EXPECT_EQ(t == k.expected ? 1u : 0u, n) << (t == &ta ? "a" : t == &tb ? "b" : "d");
    }
  }
  a->GetPaintManager().RemoveTranslateAccelerator(&ta);
  b->GetPaintManager().RemoveTranslateAccelerator(&tb);
  d->GetPaintManager().RemoveTranslateAccelerator(&td);
}

TEST(ToolkitLoop, MessageLoopEndsAtQuit) {
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  w->onCustom = [](UINT m, WPARAM, LPARAM, BOOL&) -> LRESULT {
    if (m == kPrivateMessage) PostQuitMessage(0);
    return 0;
  };
  PostAltF4(h.hwnd);
  PostMessageW(h.hwnd, kPrivateMessage, 0, 0);
  CPaintManagerUI::MessageLoop();
  EXPECT_EQ(1u, w->clicks.size()) << "the loop pre-translates (Alt+F4 rule)";
  EXPECT_TRUE(w->SawCustom(kPrivateMessage));
}

}  // namespace
