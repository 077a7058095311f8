// Messages that carry a pointer and are only ever meant to be sent.
//
// A message such as WM_DPICHANGED (a RECT*) or the launcher's own WM_ENTER_GAME (a string) is sent
// by Windows or by the launcher's own code, with a pointer that is valid for the call. Anyone, any
// other process included, can post the same number with any value, and the window would read that
// value as a pointer. Windows refuses to post its older pointer messages (ERROR_MESSAGE_SYNC_ONLY),
// but not these. So the user-interface thread carries a WH_GETMESSAGE hook: a message of a number
// named here that is taken from the thread's queue, by the toolkit's loop or by any modal loop
// (message boxes, menus, the browser's), becomes WM_NULL before any window procedure sees it. A
// sent message never passes the queue and is not touched.
#pragma once
#include <windows.h>

namespace qv::win {

// From now on `message`, taken from the calling thread's queue, reaches no window: it becomes
// WM_NULL with wParam and lParam 0. The first call on a thread installs its hook, which stays for
// the thread's life; naming a message again changes nothing. At most 16 numbers.
void RefusePostedMessage(UINT message);

// Whether a message of that number taken from the queue is turned into WM_NULL.
bool IsRefusedWhenPosted(UINT message);

}  // namespace qv::win
