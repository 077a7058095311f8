// Small helpers for the Windows-side tests: pumping messages, waiting, screenshots.
#pragma once
#include <windows.h>

#include <functional>
#include <set>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

// There is no pump for a fixed time: a fixed time proves nothing on a loaded machine. Wait with
// PumpUntil for what the test needs, or with PumpQueued for what is already queued.
// Dispatches pending messages until the predicate holds or the time is up; returns the predicate.
bool PumpUntil(const std::function<bool()>& done, unsigned timeout_ms);
// Dispatches until everything queued for this thread when it was called (sent, posted and input
// messages, and what handling them queued in turn) has been handled: a marker is posted behind
// them, and the queue must be empty once the marker came. For checks that something did not
// happen in reaction to what was queued. False when timeout_ms passed first.
bool PumpQueued(unsigned timeout_ms = 5000);
// Dispatches what is pending now, without waiting.
void PumpPending();
// Lets what this thread did to its windows reach the display and the display's answer come back,
// as it has long before a player's next click: under Wine the thread's X requests are sent (a pump
// sends them), the X server has handled them (two screen reads, each waiting for the server's
// reply; the second is sent after the first's reply, so the server had handled every request
// that was waiting beside the first), and the X events they caused (the focus-out of a window
// just hidden, say) have been taken by the thread (a pump that finds its queue empty reads the
// display's events). False when a pump timed out.
bool WaitForDisplay();

// The threads of this process that run `start` (the start routine their creator gave), by id:
// a thread is listed from the moment CreateThread returns until it has ended.
std::set<DWORD> ThreadsRunning(LPTHREAD_START_ROUTINE start);

// Saves the whole screen (the harness's Xvfb) as a PNG under <build>/screenshots/NAME.png and
// returns the Windows path, or an empty string.
std::wstring SaveScreenshot(const std::string& name);
// The screen's pixels in a rectangle (screen coordinates), 0x00RRGGBB, top row first.
std::vector<uint32_t> CaptureScreen(const RECT& rc);
// Reads one pixel of the screen as 0x00RRGGBB.
unsigned ScreenPixel(int x, int y);

// Finds a top-level window of this process by class and caption (either may be null).
HWND FindOwnWindow(const wchar_t* cls, const wchar_t* caption);

}  // namespace qv::test
