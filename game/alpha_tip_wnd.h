// The fading notice: a small window that shows a text, fades out over about 1.3 seconds once it
// has been painted, and destroys itself.
#pragma once
#include <windows.h>

#include <string>

#include "toolkit/win/window_base.h"

class CAlphaTipWnd : public WindowImplBase {
 public:
  explicit CAlphaTipWnd(const wchar_t* text);
  ~CAlphaTipWnd() override;

  LPCWSTR WindowClassName() const override;
  void OnWindowFinished(HWND hWnd) override;
  void OnLayoutReady() override;
  LPCWSTR SkinFolderName() const override;
  LPCWSTR LayoutFileName() const override;
  LRESULT OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnNotification(TNotifyUI& msg) override;

  int Alpha() const { return m_nAlpha; }

  static constexpr UINT_PTR kFadeTimer = 100;
  // The style the game window creates the tip with: a visible overlapped window that cannot be
  // maximised (the layout draws it borderless).
  static constexpr DWORD kWindowStyle = WS_VISIBLE | (WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX);

 private:
  DWORD m_dwBkColor = 0xFF606060;
  DWORD m_dwTextColor = 0xFFFFFFFF;
  UINT m_uFadeElapse = 80;
  int m_nAlpha = 255;
  std::wstring m_strText;
  CLabelUI* m_pTextLabel = nullptr;
  CControlUI* m_pBkControl = nullptr;
};
