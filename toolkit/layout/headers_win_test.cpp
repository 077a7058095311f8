// The portable layout headers next to <windows.h>: no macro of Windows may rename or break them, and
// the text and key constants must be Windows' own numbers, because the window side passes them on.
#include <windows.h>

#include <gtest/gtest.h>

#include "toolkit/layout/builder.h"
#include "toolkit/layout/controls.h"
#include "toolkit/layout/events.h"
#include "toolkit/layout/factory.h"
#include "toolkit/layout/geometry.h"
#include "toolkit/layout/host.h"
#include "toolkit/layout/image_desc.h"
#include "toolkit/layout/recording.h"
#include "toolkit/layout/render.h"
#include "toolkit/layout/values.h"
#include "toolkit/markup/xml.h"

using namespace qv::layout;

static_assert(kDtTop == DT_TOP && kDtLeft == DT_LEFT && kDtCenter == DT_CENTER && kDtRight == DT_RIGHT);
static_assert(kDtVCenter == DT_VCENTER && kDtBottom == DT_BOTTOM && kDtWordBreak == DT_WORDBREAK);
static_assert(kDtSingleLine == DT_SINGLELINE && kDtNoPrefix == DT_NOPREFIX);
static_assert(kUiKeyReturn == VK_RETURN && kUiKeySpace == VK_SPACE);

TEST(LayoutHeaders, TreeBuildsAndPaintsBesideWindowsHeaders) {
  BuildResult r = BuildLayout("<Window size=\"10,10\"><VerticalLayout><Label text=\"x\"/></VerticalLayout></Window>");
  ASSERT_TRUE(r.ok());
  CRecordingHost host;
  AttachTree(r.root.get(), &host);
  PlaceRoot(r.root.get(), 10, 10);
  CRecordingRenderer renderer;
  r.root->Paint(renderer, UiRect{0, 0, 10, 10});
  ASSERT_EQ(renderer.calls.size(), 3u);
  EXPECT_EQ(renderer.calls[1].kind, PaintCall::Text);
  EXPECT_EQ(renderer.calls[1].flags, UINT(DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX));
}
