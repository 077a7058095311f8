// The message loop of the user-interface thread and the list of bound managers it offers the
// queued messages to (CPaintManagerUI's loop statics, kept apart from the per-window manager).
#include <algorithm>
#include <vector>

#include "toolkit/win/ui_manager.h"

namespace {

// The managers in the order in which they were bound to their windows.
std::vector<CPaintManagerUI*>& BoundManagers() {
  static std::vector<CPaintManagerUI*> v;
  return v;
}

}  // namespace

void CPaintManagerUI::AddToBoundManagers() {
  RemoveFromBoundManagers();
  BoundManagers().push_back(this);
}

void CPaintManagerUI::RemoveFromBoundManagers() {
  std::vector<CPaintManagerUI*>& v = BoundManagers();
  auto it = std::find(v.begin(), v.end(), this);
  if (it != v.end()) v.erase(it);
}

bool CPaintManagerUI::PreTranslateMessage(MSG* pMsg) {
  if (!pMsg || !pMsg->hwnd) return false;
  const std::vector<CPaintManagerUI*>& managers = BoundManagers();
  if (GetWindowLongW(pMsg->hwnd, GWL_STYLE) & WS_CHILD) {
    for (CPaintManagerUI* pm : managers) {
      for (HWND h = pMsg->hwnd; h; h = GetParent(h))
        if (h == pm->m_hWndPaint) return pm->PreMessageHandler(pMsg);
    }
    return false;
  }
  for (CPaintManagerUI* pm : managers)
    if (pm->m_hWndPaint == pMsg->hwnd) return pm->PreMessageHandler(pMsg);
  return false;
}

void CPaintManagerUI::MessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    if (!PreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}
