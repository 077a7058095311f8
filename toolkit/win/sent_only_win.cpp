/*
 * Holds one list of message numbers for the process and a hook per thread that blanks matching
 * queue messages.
 */
#include "toolkit/win/sent_only_win.h"

namespace qv::win {
namespace {

constexpr int kMaxRefused = 16;
UINT g_refused[kMaxRefused] = {};
int g_refusedCount = 0;
thread_local HHOOK t_hook = nullptr;

LRESULT CALLBACK RefusePostedProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && lParam) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    if (IsRefusedWhenPosted(msg->message)) {
      msg->message = WM_NULL;
      msg->wParam = 0;
      msg->lParam = 0;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

bool IsRefusedWhenPosted(UINT message) {
  if (message == WM_NULL) return false;
  for (int i = 0; i < g_refusedCount; ++i)
    if (g_refused[i] == message) return true;
  return false;
}

void RefusePostedMessage(UINT message) {
  // Comes before the duplicate test because the list is shared but the hook is not: a second
  // thread naming a known number still needs its own hook. A failed install is retried at the next
  // call.
  if (!t_hook) t_hook = SetWindowsHookExW(WH_GETMESSAGE, RefusePostedProc, nullptr, GetCurrentThreadId());
  if (IsRefusedWhenPosted(message) || g_refusedCount >= kMaxRefused) return;
  g_refused[g_refusedCount++] = message;
}

}  // namespace qv::win
