// Real keyboard input for the Windows-side tests: keystrokes given to SendInput, which reach the
// thread's keyboard hooks and the window with the keyboard focus as a player's keys do.
#pragma once
#include <windows.h>

#include <vector>

namespace qv::test {

// One key going down (a press, or an auto-repeat when the key is down already) or up.
struct Key {
  WORD vk;
  bool up;
};

// Gives the keys to SendInput in one call, each with its virtual key and the scan code the
// keyboard layout maps it to.
void SendKeys(const std::vector<Key>& keys);

// A key pressed and released, with and without Ctrl held around it.
std::vector<Key> Tap(WORD vk);
std::vector<Key> CtrlTap(WORD vk);

}  // namespace qv::test
