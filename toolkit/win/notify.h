// The notifications of a toolkit window's controls and their receivers.
//
//   TNotifyUI   one notification of a control ("click", "windowinit", …)
//   INotifyUI   receiver of a control manager's notifications
#pragma once
#include <windows.h>

#include <string>

class CControlUI;

// One notification of a control to its window.
struct TNotifyUI {
  std::wstring sType;             // "click", "windowinit", …
  CControlUI* pSender = nullptr;  // the control that sends it
  DWORD dwTimestamp = 0;          // GetTickCount() when it was sent
  POINT ptMouse{};                // pointer position in client coordinates when it was sent
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Receives the notifications of a control manager.
class INotifyUI {
 public:
  virtual void OnNotification(TNotifyUI& msg) = 0;
  virtual ~INotifyUI() = default;
};
