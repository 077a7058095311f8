// The game stage's self-deleting windows when their creation is refused before the native window
// exists: the object is deleted on that path too, not left behind.
//
// The system refuses the window through a class of the same name planted in this process whose
// procedure answers WM_NCCREATE with FALSE: the toolkit accepts an existing class, so
// CreateWindowExW fails before any message reaches the window object. Whether the object is freed
// is seen by this test exe's own operator new and delete, which record the freeing of one watched
// address.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

#include "game/alpha_tip_wnd.h"
#include "game/game_wnd.h"

// The tip's style as the number it has always been created with.
static_assert(CAlphaTipWnd::kWindowStyle == 0x10CE0000, "the fading tip keeps its window style");

namespace {

void* volatile g_watched = nullptr;
volatile bool g_watchedFreed = false;

void NoteFree(void* p) {
  if (p != nullptr && p == g_watched) g_watchedFreed = true;
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void operator delete(void* p) noexcept {
  NoteFree(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  NoteFree(p);
  std::free(p);
}

namespace {

LRESULT CALLBACK RefusingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_NCCREATE) return FALSE;
  return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// A class of the window's own name whose windows the system never completes.
struct PlantedClass {
  const wchar_t* name;
  explicit PlantedClass(const wchar_t* className) : name(className) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = RefusingProc;
    wc.hInstance = g_hInstance;
    wc.lpszClassName = name;
    registered = RegisterClassW(&wc) != 0;
  }
  ~PlantedClass() {
    if (registered) UnregisterClassW(name, g_hInstance);
  }
  bool registered = false;
};

TEST(GameWindowLifetime, RefusedBeforeTheNativeWindowExistsTheObjectIsDeleted) {
  if (!g_hInstance) g_hInstance = GetModuleHandleW(nullptr);
  struct Row {
    const char* label;
    std::function<WindowImplBase*()> make;
    DWORD style;
  } rows[] = {
      {"the fading tip (CAlphaTipWnd)", [] { return new CAlphaTipWnd(L"IE缓存清理完毕"); }, CAlphaTipWnd::kWindowStyle},
      {"the game window (CGameWnd)", [] { return new CGameWnd(L"http://127.0.0.1/game/x", nullptr); },
       WS_VISIBLE | WS_OVERLAPPEDWINDOW},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    WindowImplBase* wnd = row.make();
    PlantedClass planted(wnd->WindowClassName());
    ASSERT_TRUE(planted.registered) << "the class name is already taken in this process";
    g_watched = wnd;
    g_watchedFreed = false;
    HWND hwnd = wnd->Create(nullptr, wnd->WindowClassName(), row.style, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT);
    g_watched = nullptr;
    EXPECT_EQ(nullptr, hwnd);
    EXPECT_TRUE(g_watchedFreed) << "the object was left behind";
    if (!g_watchedFreed) delete wnd;  // the leak this row found, kept out of the next row
    // Drop what the refused game window may have posted to its (absent) login window.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

}  // namespace
