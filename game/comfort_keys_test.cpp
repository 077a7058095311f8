// The comfort keys and the zoom steps, as tables of keystrokes and zoom values.
#include "game/comfort_keys.h"

#include <gtest/gtest.h>

namespace qv::game {
namespace {

// Gives the failure messages a readable key. With no default label, a compiler can warn when a new
// enumerator lacks its case; the last return is reached only by a value outside the enumerators.
const char* Name(ComfortKey k) {
  switch (k) {
    case ComfortKey::None: return "None";
    case ComfortKey::ToggleFullscreen: return "ToggleFullscreen";
    case ComfortKey::ZoomIn: return "ZoomIn";
    case ComfortKey::ZoomOut: return "ZoomOut";
    case ComfortKey::ZoomReset: return "ZoomReset";
  }
  return "?";
}

constexpr uint32_t kPress = 0x00000001;    // repeat count 1, key was up, pressed
constexpr uint32_t kRepeat = 0x40000001;   // key was down already
// Bit 30 is set along with bit 31, so a release also looks like a key that was down already;
// ComfortKeyOf has to tell it from an auto-repeat by bit 31.
constexpr uint32_t kRelease = 0xC0000001;  // key was down, released
constexpr KeyModifiers kNone{};
constexpr KeyModifiers kCtrl{true, false};
constexpr KeyModifiers kAlt{false, true};
constexpr KeyModifiers kCtrlAlt{true, true};

// Each row is one independent keystroke, since ComfortKeyOf remembers nothing between calls. The
// key codes are written as numbers instead of being shared with the implementation, so a wrong
// constant there fails a row here. The held plus still zooms while the held F11 gives None: that
// difference is the one to keep when the flag tests change.
TEST(GameComfortKeys, KeystrokesTable) {
  struct Row {
    const char* label;
    uint32_t vk, flags;
    KeyModifiers mods;
    ComfortKey want;
  } rows[] = {
      {"F11 press", 0x7A, kPress, kNone, ComfortKey::ToggleFullscreen},
      {"F11 auto-repeat", 0x7A, kRepeat, kNone, ComfortKey::None},
      {"F11 release", 0x7A, kRelease, kNone, ComfortKey::None},
      {"Ctrl+F11 press", 0x7A, kPress, kCtrl, ComfortKey::ToggleFullscreen},
      {"Alt+F11 press", 0x7A, kPress, kAlt, ComfortKey::ToggleFullscreen},
      {"F5 press", 0x74, kPress, kNone, ComfortKey::None},
      {"F10 press", 0x79, kPress, kNone, ComfortKey::None},
      {"Ctrl+main plus", 0xBB, kPress, kCtrl, ComfortKey::ZoomIn},
      {"Ctrl+keypad plus", 0x6B, kPress, kCtrl, ComfortKey::ZoomIn},
      {"Ctrl+main plus held", 0xBB, kRepeat, kCtrl, ComfortKey::ZoomIn},
      {"Ctrl+main plus release", 0xBB, kRelease, kCtrl, ComfortKey::None},
      {"Ctrl+main minus", 0xBD, kPress, kCtrl, ComfortKey::ZoomOut},
      {"Ctrl+keypad minus", 0x6D, kPress, kCtrl, ComfortKey::ZoomOut},
      {"Ctrl+keypad minus release", 0x6D, kRelease, kCtrl, ComfortKey::None},
      {"Ctrl+0", 0x30, kPress, kCtrl, ComfortKey::ZoomReset},
      {"Ctrl+keypad 0", 0x60, kPress, kCtrl, ComfortKey::ZoomReset},
      {"Ctrl+1", 0x31, kPress, kCtrl, ComfortKey::None},
      {"Ctrl+A", 0x41, kPress, kCtrl, ComfortKey::None},
      {"plus without Ctrl", 0xBB, kPress, kNone, ComfortKey::None},
      {"keypad minus without Ctrl", 0x6D, kPress, kNone, ComfortKey::None},
      {"0 without Ctrl", 0x30, kPress, kNone, ComfortKey::None},
      {"Alt+plus", 0xBB, kPress, kAlt, ComfortKey::None},
      {"AltGr (Ctrl+Alt)+plus", 0xBB, kPress, kCtrlAlt, ComfortKey::None},
      {"AltGr (Ctrl+Alt)+0", 0x30, kPress, kCtrlAlt, ComfortKey::None},
      {"the Ctrl key itself", 0x11, kPress, kCtrl, ComfortKey::None},
  };
  for (const Row& r : rows) {
    ComfortKey got = ComfortKeyOf(r.vk, r.flags, r.mods);
    // The label and both names go into the message because the rows share this one line, which
    // alone would not tell which keystroke failed.
    EXPECT_EQ(got, r.want) << r.label << ": actual " << Name(got) << ", expected " << Name(r.want);
  }
}

// The rows cover values on a step, between steps, at both limits and outside them. A value out of
// range is clamped before the step is taken, so zooming in from 20 goes to 50 and then 60, and
// zooming out from 1000 goes to 300 and then 290. The last two rows pass keys that do not zoom and
// expect the value back unchanged.
TEST(GameComfortKeys, ZoomStepsTable) {
  struct Row {
    const char* label;
    int current;
    ComfortKey key;
    int want;
  } rows[] = {
      {"in from 100", 100, ComfortKey::ZoomIn, 110},
      {"out from 100", 100, ComfortKey::ZoomOut, 90},
      {"in to the top", 290, ComfortKey::ZoomIn, 300},
      {"in at the top", 300, ComfortKey::ZoomIn, 300},
      {"out to the bottom", 60, ComfortKey::ZoomOut, 50},
      {"out at the bottom", 50, ComfortKey::ZoomOut, 50},
      {"in at the bottom", 50, ComfortKey::ZoomIn, 60},
      {"out at the top", 300, ComfortKey::ZoomOut, 290},
      {"in from between steps", 115, ComfortKey::ZoomIn, 120},
      {"out from between steps", 115, ComfortKey::ZoomOut, 110},
      {"in from just above the bottom", 51, ComfortKey::ZoomIn, 60},
      {"out from just below the top", 299, ComfortKey::ZoomOut, 290},
      {"in from below the range", 20, ComfortKey::ZoomIn, 60},
      {"out from below the range", 20, ComfortKey::ZoomOut, 50},
      {"in from above the range", 1000, ComfortKey::ZoomIn, 300},
      {"out from above the range", 1000, ComfortKey::ZoomOut, 290},
      {"in from a negative value", -35, ComfortKey::ZoomIn, 60},
      {"reset from 250", 250, ComfortKey::ZoomReset, 100},
      {"reset from 50", 50, ComfortKey::ZoomReset, 100},
      {"reset at 100", 100, ComfortKey::ZoomReset, 100},
      {"F11 keeps the zoom", 130, ComfortKey::ToggleFullscreen, 130},
      {"no key keeps the zoom", 70, ComfortKey::None, 70},
  };
  for (const Row& r : rows) {
    int got = NextZoom(r.current, r.key);
    // EXPECT lets the remaining rows run after a failure, so one run shows every wrong step.
    EXPECT_EQ(got, r.want) << r.label << ": actual " << got << ", expected " << r.want;
  }
}

TEST(GameComfortKeys, EveryStepFromBottomToTopAndBack) {
  // Twenty-five steps up from 50 reach 300 through every multiple of ten; as many down return.
  int z = kZoomMin;
  // Each result is the next input, so an error would carry on through the walk; ASSERT therefore
  // stops at the first wrong step.
  for (int want = 60; want <= 300; want += 10) {
    z = NextZoom(z, ComfortKey::ZoomIn);
    ASSERT_EQ(z, want) << "up";
  }
  // One more step at the limit stays there. The result is not stored, so z is 300 either way for
  // the walk down.
  EXPECT_EQ(NextZoom(z, ComfortKey::ZoomIn), 300);
  for (int want = 290; want >= 50; want -= 10) {
    z = NextZoom(z, ComfortKey::ZoomOut);
    ASSERT_EQ(z, want) << "down";
  }
  EXPECT_EQ(NextZoom(z, ComfortKey::ZoomOut), 50);
}

}  // namespace
}  // namespace qv::game
