// Answers message boxes of this process from a second thread, the way a player would, and
// records what they said.
#pragma once
#include <windows.h>

#include <string>

namespace qv::test {

struct SeenMessageBox {
  bool seen = false;
  std::wstring text;
  std::wstring caption;
  HWND owner = nullptr;
  bool hasYes = false, hasNo = false, hasOk = false;
  bool questionIcon = false;  // the icon control shows IDI_QUESTION's picture (best effort)
};

// Reads a message box's text, caption, owner and buttons.
SeenMessageBox ReadMessageBox(HWND dialog);

// Finds a visible message box (dialog class "#32770") of process `pid` (0: this process).
HWND FindMessageBox(DWORD pid = 0);

// Starts a thread that waits up to timeout_ms for the next message box of this process, reads
// it, and answers it with `button` (IDYES, IDNO, IDOK…). Join() waits for the thread and
// returns what it saw. Keep the UI thread pumping (the box's own loop does that).
class MessageBoxAnswerer {
 public:
  MessageBoxAnswerer(int button, unsigned timeout_ms = 10000);
  ~MessageBoxAnswerer();
  SeenMessageBox Join();
  // Whether the thread has ended: the box was answered, or none came in time.
  bool Done() const;

 private:
  static DWORD WINAPI Run(LPVOID self);
  int m_nButton;
  unsigned m_uTimeoutMs;
  HANDLE m_hThread = nullptr;
  SeenMessageBox m_seen;
};

}  // namespace qv::test
