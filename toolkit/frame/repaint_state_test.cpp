// Where a change of a window's pixels goes: the update region, the end of the message, or the
// showing of the window; what a paint and the end of a message take; the layout's first frame.
#include "toolkit/frame/repaint_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qv::frame;

namespace {

// Drives RepaintState directly, without a window, through the calls a window would make: attach a
// layout, enter messages, report changes, leave, push or paint. Answers are compared as names and
// rectangles as text, so a failure can be read without decoding numbers. Most tests start from
// Painted, because before the first frame no change is kept. The order of calls within each test
// matters, as every step builds on the state left by the one before.
const char* Name(RepaintWhen w) {
  switch (w) {
    case RepaintWhen::AtPaint: return "AtPaint";
    case RepaintWhen::AtEndOfMessage: return "AtEndOfMessage";
    case RepaintWhen::WhenShown: return "WhenShown";
  }
  return "?";
}

const char* Name(RepaintState::LeaveAction a) {
  switch (a) {
    case RepaintState::LeaveAction::Nothing: return "Nothing";
    case RepaintState::LeaveAction::Push: return "Push";
    case RepaintState::LeaveAction::ToUpdateRegion: return "ToUpdateRegion";
  }
  return "?";
}

// Renders left, top, right, bottom, so an expected area can be written as a plain string such as
// 10,5,60,20.
std::string Show(const FrameRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The values are layered, hasBitmap, visible, in that order. Each of the other three windows turns
// off exactly one of them.
constexpr RepaintWindow kShownLayered{true, true, true};
constexpr RepaintWindow kHiddenLayered{true, true, false};
constexpr RepaintWindow kNoBitmapYet{true, false, true};
constexpr RepaintWindow kNormal{false, true, true};

// A state whose layout's first frame has been painted.
RepaintState Painted() {
  RepaintState s;
  s.LayoutAttached();
  // EXPECT is used because ASSERT needs a function returning void. The call itself is what clears
  // the pending first frame.
  EXPECT_TRUE(s.TakeFirstFrame());
  return s;
}

// A change is kept only for a layered window with a bitmap, its first frame done and no whole
// repaint on its way. Message depth matters only when that window is shown: depth 0 gives AtPaint,
// while a hidden one keeps the change at depth 0 too.
TEST(RepaintState, WhereAChangeGoes) {
  const FrameRect area{10, 20, 30, 40};
  struct Row {
    const char* label;
    RepaintWindow window;
    bool firstFrameDone;
    int depth;
    bool wholeOnItsWay;
    RepaintWhen expected;
    bool kept;
  } rows[] = {
      {"shown layered window, inside a message", kShownLayered, true, 1, false, RepaintWhen::AtEndOfMessage, true},
      {"inside a nested message", kShownLayered, true, 3, false, RepaintWhen::AtEndOfMessage, true},
      {"outside any message", kShownLayered, true, 0, false, RepaintWhen::AtPaint, false},
      {"hidden, inside a message", kHiddenLayered, true, 1, false, RepaintWhen::WhenShown, true},
      {"hidden, outside any message", kHiddenLayered, true, 0, false, RepaintWhen::WhenShown, true},
      {"before the first frame", kShownLayered, false, 1, false, RepaintWhen::AtPaint, false},
      {"no bitmap yet", kNoBitmapYet, true, 1, false, RepaintWhen::AtPaint, false},
      {"a normal window", kNormal, true, 1, false, RepaintWhen::AtPaint, false},
      {"a whole repaint on its way", kShownLayered, true, 1, true, RepaintWhen::AtPaint, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    RepaintState s;
    s.LayoutAttached();
    if (row.firstFrameDone) {
      EXPECT_TRUE(s.TakeFirstFrame());
    }
    for (int i = 0; i < row.depth; ++i) s.EnterMessage();
    if (row.wholeOnItsWay) {
      // Must come before the change under test, since it raises the flag that sends later changes
      // to the update region.
      EXPECT_EQ(s.ChangeWhole(FrameRect{0, 0, 100, 100}, kShownLayered), RepaintWhen::AtPaint);
    }
    const RepaintWhen when = s.Change(area, row.window);
    EXPECT_STREQ(Name(when), Name(row.expected));
    // An AtPaint answer must leave the kept area empty, otherwise the same change would be both
    // invalidated and pushed.
    EXPECT_EQ(Show(s.Kept()), row.kept ? Show(area) : Show(FrameRect{}));
  }
}

TEST(RepaintState, KeptChangesAddUpAndGoWithTheEndOfTheMessageOrThePaint) {
  RepaintState s = Painted();
  s.EnterMessage();
  s.EnterMessage();
  s.Change(FrameRect{10, 10, 20, 20}, kShownLayered);
  s.Change(FrameRect{50, 5, 60, 15}, kShownLayered);
  // Left is min(10, 50) = 10, top min(10, 5) = 5, right max(20, 60) = 60 and bottom max(20, 15) =
  // 20. The union also covers the gap between the two areas.
  EXPECT_EQ(Show(s.Kept()), "10,5,60,20") << "the union of both";
  // The inner message ends first: pushed then, at any depth.
  EXPECT_STREQ(Name(s.LeaveMessage(false, true)), "Push");
  // LeaveMessage only gives the answer; this call is what empties the kept area, so the outer
  // message then finds nothing.
  EXPECT_EQ(Show(s.TakeKept()), "10,5,60,20");
  EXPECT_STREQ(Name(s.LeaveMessage(false, true)), "Nothing") << "nothing kept any more";
  EXPECT_EQ(s.MessageDepth(), 0);

  // A WM_PAINT takes what was kept with its update rectangle.
  s.EnterMessage();
  s.Change(FrameRect{1, 1, 2, 2}, kShownLayered);
  // The paint gets the union of 5,5,8,8 and the kept 1,1,2,2, and it empties the kept area, so the
  // message end has nothing to push.
  EXPECT_EQ(Show(s.TakeForPaint(FrameRect{5, 5, 8, 8})), "1,1,8,8");
  EXPECT_STREQ(Name(s.LeaveMessage(false, true)), "Nothing");
}

// No outcome clears the kept area by itself. The caller has to take it, and after Nothing it waits
// for a later message end or paint.
TEST(RepaintState, TheEndOfAMessage) {
  struct Row {
    const char* label;
    bool exceptionLeaving;
    bool visible;
    bool pushing;
    const char* expected;
    bool stillKept;
  } rows[] = {
      {"handled", false, true, false, "Push", true},
      {"an exception leaves it: the update region", true, true, false, "ToUpdateRegion", true},
      {"an exception leaves it, hidden: kept for the showing", true, false, false, "Nothing", true},
      {"a push under way: nothing from within it", false, true, true, "Nothing", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    RepaintState s = Painted();
    s.EnterMessage();
    s.Change(FrameRect{0, 0, 4, 4}, kShownLayered);
    // Set after the change, as when a push begins while an area is kept; leaving a message from
    // within must not start a second one.
    if (row.pushing) s.BeginPush();
    EXPECT_STREQ(Name(s.LeaveMessage(row.exceptionLeaving, row.visible)), row.expected);
    EXPECT_EQ(!IsEmptyRect(s.Kept()), row.stillKept);
  }
}

TEST(RepaintState, AWholeRepaintTakesOverTheKeptChangesUntilItsPaint) {
  RepaintState s = Painted();
  s.EnterMessage();
  s.Change(FrameRect{0, 0, 4, 4}, kShownLayered);
  EXPECT_STREQ(Name(s.ChangeWhole(FrameRect{0, 0, 100, 80}, kShownLayered)), "AtPaint");
  EXPECT_EQ(Show(s.Kept()), Show(FrameRect{})) << "the coming WM_PAINT paints it all";
  EXPECT_STREQ(Name(s.Change(FrameRect{1, 1, 2, 2}, kShownLayered)), "AtPaint");
  s.TakeForPaint(FrameRect{0, 0, 100, 80});
  // The paint cleared the whole-repaint flag, and the message entered at the start is still open,
  // so changes are kept again.
  EXPECT_STREQ(Name(s.Change(FrameRect{1, 1, 2, 2}, kShownLayered)), "AtEndOfMessage") << "after the paint";

  // Hidden: all of it is kept for the showing.
  RepaintState hidden = Painted();
  // No message was entered here: a hidden window keeps a whole change at depth 0 as well.
  EXPECT_STREQ(Name(hidden.ChangeWhole(FrameRect{0, 0, 100, 80}, kHiddenLayered)), "WhenShown");
  EXPECT_EQ(Show(hidden.Kept()), "0,0,100,80");
}

TEST(RepaintState, TheFirstFrameSendsWindowInitOnceAndWaitsWhileDeferred) {
  RepaintState s;
  EXPECT_FALSE(s.TakeFirstFrame()) << "no layout";
  s.LayoutAttached();
  EXPECT_FALSE(s.DeferFirstFrame(true));
  // Returns false but records that a paint came, which is what makes ending the deferral ask for a
  // repaint.
  EXPECT_FALSE(s.TakeFirstFrame()) << "deferred";
  EXPECT_TRUE(s.DeferFirstFrame(false)) << "a paint came while deferred: paint again";
  EXPECT_TRUE(s.TakeFirstFrame());
  EXPECT_FALSE(s.TakeFirstFrame()) << "once";

  RepaintState quiet;
  quiet.LayoutAttached();
  quiet.DeferFirstFrame(true);
  EXPECT_FALSE(quiet.DeferFirstFrame(false)) << "no paint came: nothing to repaint";
  // The deferral is already over, so the false below can come only from the layout being gone.
  quiet.LayoutDetached();
  EXPECT_FALSE(quiet.TakeFirstFrame());
}

}  // namespace

// What may let a move answer its repaint at once: nothing waits only once the first frame is
// painted and every change has gone where it was going.
TEST(RepaintState, NothingWaitsOnlyOnceEveryChangeHasGone) {
  struct Row {
    const char* label;
    // Steps applied to a freshly painted state; each row leaves it either with something
    // outstanding or with everything delivered.
    std::function<void(RepaintState&)> then;
    bool nothingWaits;
  } rows[] = {
      {"painted", [](RepaintState&) {}, true},
      {"before the first frame", [](RepaintState& s) { s.LayoutAttached(); }, false},
      {"a change kept to the end of a message",
       [](RepaintState& s) {
         s.EnterMessage();
         s.Change(FrameRect{0, 0, 4, 4}, kShownLayered);
       },
       false},
      {"a change kept for the showing",
       [](RepaintState& s) {
         s.Change(FrameRect{0, 0, 4, 4}, kHiddenLayered);
       },
       false},
      {"the kept change pushed",
       [](RepaintState& s) {
         s.EnterMessage();
         s.Change(FrameRect{0, 0, 4, 4}, kShownLayered);
         s.LeaveMessage(false, true);
         // Without this the area would still be kept, as the Push answer alone removes nothing.
         s.TakeKept();
       },
       true},
      {"a whole repaint on its way",
       [](RepaintState& s) {
         s.ChangeWhole(FrameRect{0, 0, 9, 9}, kShownLayered);
       },
       false},
      {"the whole repaint painted",
       [](RepaintState& s) {
         s.ChangeWhole(FrameRect{0, 0, 9, 9}, kShownLayered);
         // Taking the area for the paint is what marks the whole repaint as arrived, so nothing is
         // waiting afterwards.
         s.TakeForPaint(FrameRect{0, 0, 9, 9});
       },
       true},
      {"a push under way", [](RepaintState& s) { s.BeginPush(); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    RepaintState s = Painted();
    row.then(s);
    EXPECT_EQ(s.NothingWaits(), row.nothingWaits);
  }
}
