/*
 * Turns key lists into one SendInput batch; Tap and CtrlTap build such lists, which can be joined
 * into longer sequences.
 */
#include "testing/testsupport/keyboard_input_win.h"

namespace qv::test {

void SendKeys(const std::vector<Key>& keys) {
  std::vector<INPUT> in;
  for (const Key& k : keys) {
    INPUT i = {};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k.vk;
    i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(k.vk, 0));
    i.ki.dwFlags = k.up ? KEYEVENTF_KEYUP : 0;
    in.push_back(i);
  }
  // In one call, no other input can slip in between Ctrl and its key.
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

std::vector<Key> Tap(WORD vk) { return {{vk, false}, {vk, true}}; }
std::vector<Key> CtrlTap(WORD vk) { return {{VK_CONTROL, false}, {vk, false}, {vk, true}, {VK_CONTROL, true}}; }

}  // namespace qv::test
