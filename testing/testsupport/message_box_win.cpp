/*
 * Finds a standard dialog, copies what it shows and presses a button on it from a worker thread,
 * because the thread that opened the box is held in its modal loop. The worker starts in the
 * constructor, so the answerer is made before the call that opens the box. It fills m_seen, which
 * Join reads after the thread has ended, so no lock is needed.
 */
#include "testing/testsupport/message_box_win.h"

#include "testing/testsupport/window_query_win.h"

namespace qv::test {

HWND FindMessageBox(DWORD pid) { return VisibleWindowOfClass(pid, L"#32770"); }

SeenMessageBox ReadMessageBox(HWND dialog) {
  SeenMessageBox seen;
  seen.seen = true;
  wchar_t buf[1024];
  GetWindowTextW(dialog, buf, 1024);
  seen.caption = buf;
  // The message text is the static control 0xFFFF of the box.
  if (GetDlgItemTextW(dialog, 0xFFFF, buf, 1024)) seen.text = buf;
  seen.owner = GetWindow(dialog, GW_OWNER);
  seen.hasYes = GetDlgItem(dialog, IDYES) != nullptr;
  seen.hasNo = GetDlgItem(dialog, IDNO) != nullptr;
  seen.hasOk = GetDlgItem(dialog, IDOK) != nullptr;
  // The icon static (id 0x0014 in the message box template) holds the system icon.
  HWND icon = GetDlgItem(dialog, 0x0014);
  if (icon) {
    HICON shown = reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0));
    seen.questionIcon = shown && shown == LoadIconW(nullptr, IDI_QUESTION);
  }
  return seen;
}

MessageBoxAnswerer::MessageBoxAnswerer(int button, unsigned timeout_ms) : m_nButton(button), m_uTimeoutMs(timeout_ms) {
  m_hThread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

// The thread works on this object, so it must end before the members go; that can take the whole
// timeout.
MessageBoxAnswerer::~MessageBoxAnswerer() { Join(); }

SeenMessageBox MessageBoxAnswerer::Join() {
  if (m_hThread) {
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  return m_seen;
}

bool MessageBoxAnswerer::Done() const { return !m_hThread || WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0; }

DWORD WINAPI MessageBoxAnswerer::Run(LPVOID param) {
  auto* self = static_cast<MessageBoxAnswerer*>(param);
  DWORD start = GetTickCount();
  while (GetTickCount() - start < self->m_uTimeoutMs) {
    HWND box = FindMessageBox();
    if (box) {
      // Reading comes before answering, because the box is destroyed once the click is handled.
      self->m_seen = ReadMessageBox(box);
      HWND button = GetDlgItem(box, self->m_nButton);
      if (button) {
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(self->m_nButton, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      } else {
        PostMessageW(box, WM_COMMAND, self->m_nButton, 0);
      }
      return 0;
    }
    Sleep(20);
  }
  return 0;
}

}  // namespace qv::test
