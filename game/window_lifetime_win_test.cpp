// The game stage's self-deleting windows and when their objects are freed.
//
// - A creation refused before the native window exists deletes the object on that path too. The
//   system refuses the window through a class of the same name planted in this process whose
//   procedure answers WM_NCCREATE with FALSE: the toolkit accepts an existing class, so
//   CreateWindowExW fails before any message reaches the window object.
// - A game window destroyed inside its own modal loop (the exit confirmation, the settings menu)
//   is freed only once that loop and the message around it have returned, and nothing of the
//   freed object is written afterwards. There is no AddressSanitizer under mingw: while such a
//   case runs, this test exe's own operator delete fills every freed block with a poison byte and
//   keeps it instead of freeing it, so that a later write shows as a changed byte and a later
//   read of a pointer member meets the poison (0xDDDDDDDD) and faults. Whether and how often the
//   watched object is freed is counted by the same operator delete.
#include <malloc.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "game/alpha_tip_wnd.h"
#include "game/game_stage_test_util.h"

// The tip's style as the number it has always been created with.
static_assert(CAlphaTipWnd::kWindowStyle == 0x10CE0000, "the fading tip keeps its window style");

namespace {

// ---- The test exe's allocator: one watched address, and poison on free while armed.

constexpr unsigned char kPoison = 0xDD;
constexpr LONG kQuarantineSlots = 1 << 16;

struct FreedBlock {
  void* block;
  size_t size;
};

void* volatile g_watched = nullptr;
volatile LONG g_watchedFrees = 0;
volatile LONG g_poisonArmed = 0;
volatile LONG g_quarantined = 0;
FreedBlock g_quarantine[kQuarantineSlots];

void NoteFree(void* p) {
  if (p != nullptr && p == g_watched) InterlockedIncrement(&g_watchedFrees);
}

void FreeBlock(void* p) {
  NoteFree(p);
  if (p && g_poisonArmed) {
    const LONG slot = InterlockedIncrement(&g_quarantined) - 1;
    if (slot < kQuarantineSlots) {
      const size_t size = _msize(p);
      std::memset(p, kPoison, size);
      g_quarantine[slot] = FreedBlock{p, size};
      return;
    }
  }
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void operator delete(void* p) noexcept { FreeBlock(p); }
void operator delete(void* p, std::size_t) noexcept { FreeBlock(p); }

namespace {

using namespace qv::test::stage;

// A fault (a read of poisoned memory, say) ends this exe with a failing code: under Wine a process
// that dies of an unhandled exception otherwise reports exit code 0 once Wine's debugger has
// ended it. The line names the case that was running, as a failed check would.
LONG WINAPI EndOnFault(EXCEPTION_POINTERS* e) {
  const EXCEPTION_RECORD* r = e ? e->ExceptionRecord : nullptr;
  const ::testing::TestInfo* running = ::testing::UnitTest::GetInstance()->current_test_info();
  std::fprintf(stderr, "[ fault    ] unhandled exception 0x%08lx at %p in %s.%s%s\n",
               r ? static_cast<unsigned long>(r->ExceptionCode) : 0ul, r ? r->ExceptionAddress : nullptr,
               running ? running->test_suite_name() : "(no test)", running ? running->name() : "",
               g_poisonArmed ? " (frees were poisoned: most likely a freed block was read)" : "");
  std::fflush(stderr);
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_CONTINUE_SEARCH;
}
const LPTOP_LEVEL_EXCEPTION_FILTER g_previousFaultFilter = SetUnhandledExceptionFilter(EndOnFault);

// Frees are poisoned and kept from construction to Finish, which reports the first kept block
// that was written after it was freed (empty: none) and then really frees them.
class PoisonedFrees {
 public:
  explicit PoisonedFrees(const void* named = nullptr) : m_pNamed(named) {
    g_quarantined = 0;
    InterlockedExchange(&g_poisonArmed, 1);
  }
  ~PoisonedFrees() { Finish(); }
  std::string Finish() {
    if (m_bDone) return m_written;
    m_bDone = true;
    InterlockedExchange(&g_poisonArmed, 0);
    const LONG n = g_quarantined < kQuarantineSlots ? g_quarantined : kQuarantineSlots;
    for (LONG i = 0; i < n; ++i) {
      const FreedBlock& f = g_quarantine[i];
      const auto* bytes = static_cast<const unsigned char*>(f.block);
      for (size_t at = 0; at < f.size && m_written.empty(); ++at) {
        if (bytes[at] == kPoison) continue;
        char line[160];
        std::snprintf(line, sizeof line, "a freed block of %u bytes%s was written at offset %u (0x%02x)",
                      unsigned(f.size), f.block == m_pNamed ? " (the game window)" : "", unsigned(at),
                      unsigned(bytes[at]));
        m_written = line;
      }
    }
    for (LONG i = 0; i < n; ++i) std::free(g_quarantine[i].block);
    g_quarantined = 0;
    return m_written;
  }

 private:
  const void* m_pNamed;  // the block the report names
  bool m_bDone = false;
  std::string m_written;
};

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
    g_watchedFrees = 0;
    HWND hwnd = wnd->Create(nullptr, wnd->WindowClassName(), row.style, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT);
    g_watched = nullptr;
    EXPECT_EQ(nullptr, hwnd);
    EXPECT_EQ(1, g_watchedFrees) << "the object was left behind";
    if (!g_watchedFrees) delete wnd;  // the leak this row found, kept out of the next row
    // Drop what the refused game window may have posted to its (absent) login window.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

// ---- The game window destroyed inside its own box or menu.

// A message-only window of the test: a message posted to it after a trigger is taken by whatever
// modal loop runs on the UI thread once the trigger before it has been handled (a box opened for
// that trigger is up by then).
class Marker {
 public:
  Marker() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvLifetimeMarker";
    RegisterClassW(&wc);
    m_hWnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  }
  ~Marker() {
    if (m_hWnd) DestroyWindow(m_hWnd);
  }
  // Posts the marker and waits (from another thread) until the UI thread has taken it.
  bool PostAndWait(unsigned timeout_ms) {
    InterlockedExchange(&s_taken, 0);
    PostMessageW(m_hWnd, kMessage, 0, 0);
    const DWORD start = GetTickCount();
    while (!s_taken && GetTickCount() - start < timeout_ms) Sleep(10);
    return s_taken != 0;
  }

 private:
  static constexpr UINT kMessage = WM_APP + 0x35;
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == kMessage) {
      InterlockedExchange(&s_taken, 1);
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  }
  static inline volatile LONG s_taken = 0;
  HWND m_hWnd = nullptr;
};

// The visible boxes ("#32770") and popup menus ("#32768") of this process.
std::vector<HWND> Visible(const wchar_t* cls) {
  std::vector<HWND> shown;
  for (HWND h : qv::test::OwnWindowsOfClass(cls, false))
    if (IsWindowVisible(h)) shown.push_back(h);
  return shown;
}

// The player's side, on a thread of its own while the UI thread is inside the game window's
// modal loop: waits for the first box or menu, carries out the row's second step, lets the UI
// thread handle it, counts the boxes and menus then open and, for the rows that end with Yes,
// answers the newest box Yes.
struct PlayerSide {
  std::function<void(HWND game)> second;
  bool answerYes = false;
  HWND game = nullptr;
  Marker* marker = nullptr;
  // What it saw.
  bool sawModal = false;
  bool markerTaken = false;
  size_t boxes = 0, menus = 0;

  static DWORD WINAPI Run(LPVOID p) {
    auto* self = static_cast<PlayerSide*>(p);
    const DWORD start = GetTickCount();
    HWND first = nullptr;
    while (!first && GetTickCount() - start < 10000) {
      std::vector<HWND> boxes = Visible(L"#32770"), menus = Visible(L"#32768");
      first = !boxes.empty() ? boxes[0] : !menus.empty() ? menus[0] : nullptr;
      if (!first) Sleep(20);
    }
    if (!first) return 0;
    self->sawModal = true;
    Sleep(100);  // the box or menu settles into its loop
    if (self->second) self->second(self->game);
    self->markerTaken = self->marker->PostAndWait(5000);
    std::vector<HWND> boxes = Visible(L"#32770");
    self->boxes = boxes.size();
    self->menus = Visible(L"#32768").size();
    if (self->answerYes && !boxes.empty()) {
      HWND newest = boxes[0];
      for (HWND b : boxes)
        if (b != first) newest = b;
      PostMessageW(newest, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(newest, IDYES)));
    }
    // Whatever is still open after a while (a menu whose owner went) is cancelled.
    const DWORD settle = GetTickCount();
    while (GetTickCount() - settle < 3000 && (!Visible(L"#32770").empty() || !Visible(L"#32768").empty())) Sleep(20);
    for (HWND m : Visible(L"#32768")) PostMessageW(m, WM_KEYDOWN, VK_ESCAPE, 0);
    for (HWND b : Visible(L"#32770")) PostMessageW(b, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
    return 0;
  }
};

// The login window's WM_GAME_CLOSED taken from the queue.
int g_gameClosed = 0;
HWND g_login = nullptr;
LRESULT CALLBACK CountGameClosed(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* m = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && wParam == PM_REMOVE && m->hwnd == g_login && m->message == WM_GAME_CLOSED) ++g_gameClosed;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// One trigger: what opens the box or menu, what comes while it is open, and how it ends.
struct Trigger {
  const char* name;
  bool hide;                             // hidden to the tray first
  std::function<void(CGameWnd*)> first;  // opens the box or menu
  std::function<void(HWND)> second;      // while it is open
  bool answerYes;                        // the newest box answered Yes
  size_t boxesOpen, menusOpen;           // once the second step has been handled
};

void PostCommand(HWND g, WORD id) { PostMessageW(g, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
void CloseFromOutside(HWND g) { PostMessageW(g, WM_CLOSE, 0, 0); }  // Task Manager's End Task
// A left click on a control of the window, posted as the mouse would.
void ClickOn(CGameWnd* game, const wchar_t* name) {
  CControlUI* c = game->FindControl(name);
  if (!c) return;
  const UiRect& r = c->GetRect();
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageW(game->GetHWND(), WM_MOUSEMOVE, 0, at);
  PostMessageW(game->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(game->GetHWND(), WM_LBUTTONUP, 0, at);
}

const Trigger kTriggers[] = {
    // The second exit: the icon right-clicked again (the tray menu) and its exit chosen.
    {"HiddenThenTheTrayMenusExitTwiceThenYes", true, [](CGameWnd* w) { PostCommand(w->GetHWND(), ID_ICON_EXIT); },
     [](HWND g) {
       PostMessageW(g, WM_TRAY_NOTIFY, IDI_GAME, WM_RBUTTONUP);
       PostCommand(g, ID_ICON_EXIT);
     },
     true, 1, 0},
    {"ScCloseTwiceThenYes", false, [](CGameWnd* w) { PostMessageW(w->GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0); },
     [](HWND g) { SendNotifyMessageW(g, WM_SYSCOMMAND, SC_CLOSE, 0); }, true, 1, 0},
    {"CloseFromOutsideWhileTheConfirmationIsOpen", false,
     [](CGameWnd* w) { PostMessageW(w->GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0); }, CloseFromOutside, false, 0, 0},
    {"ClickOnCloseThenCloseFromOutside", false, [](CGameWnd* w) { ClickOn(w, L"btn_sys_close"); }, CloseFromOutside,
     false, 0, 0},
    {"ClickOnSettingsThenCloseFromOutside", false, [](CGameWnd* w) { ClickOn(w, L"option_set"); }, CloseFromOutside,
     false, 0, 0},
};

class GameWindowInItsModalLoop : public GameStageTest, public ::testing::WithParamInterface<size_t> {};

// Each trigger reproduced the freed object's use in the launcher before: the code after the box
// wrote the object and posted a second WM_GAME_CLOSED, the input router read the freed tree.
TEST_P(GameWindowInItsModalLoop, IsFreedOnceAfterTheLoopAndNotWrittenAfterwards) {
  const Trigger& row = kTriggers[GetParam()];
  {
    const std::string tail = "lifetime" + std::to_string(GetParam());
    CGameWnd* game = EnterGameWithTitle(tail, "gs8 " + tail);
    ASSERT_NE(game, nullptr);
    HWND g = game->GetHWND();
    ASSERT_TRUE(qv::test::PumpUntil([&] { return IsZoomed(g) != FALSE; }, 3000));
    qv::test::PumpQueued();
    if (row.hide) HideToTray(game);
    qv::test::PumpQueued();

    g_login = Login();
    g_gameClosed = 0;
    HHOOK counter = SetWindowsHookExW(WH_GETMESSAGE, CountGameClosed, nullptr, GetCurrentThreadId());
    Marker marker;
    PlayerSide player;
    player.second = row.second;
    player.answerYes = row.answerYes;
    player.game = g;
    player.marker = &marker;
    std::string written;
    {
      PoisonedFrees poison(game);
      g_watched = game;
      g_watchedFrees = 0;
      HANDLE thread = CreateThread(nullptr, 0, &PlayerSide::Run, &player, 0, nullptr);
      row.first(game);
      game = nullptr;  // from here on the object may be gone
      EXPECT_TRUE(qv::test::PumpUntil([&] { return !IsWindow(g); }, 15000)) << "the game window goes";
      while (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) qv::test::PumpQueued(50);
      CloseHandle(thread);
      qv::test::PumpQueued();
      g_watched = nullptr;
      written = poison.Finish();
    }
    UnhookWindowsHookEx(counter);
    EXPECT_TRUE(player.sawModal) << "the box or menu opened";
    EXPECT_TRUE(player.markerTaken) << "the UI thread went on after the second step";
    EXPECT_EQ(player.boxes, row.boxesOpen) << "boxes open once the second step was handled";
    EXPECT_EQ(player.menus, row.menusOpen) << "menus open once the second step was handled";
    EXPECT_EQ(g_watchedFrees, 1) << "the game window's object is freed once";
    EXPECT_EQ(written, "") << "nothing is written into freed memory";
    EXPECT_EQ(g_gameClosed, 1) << "the login window hears once that the game window closed";
    EXPECT_TRUE(qv::test::PumpUntil([&] { return IsWindowVisible(Login()) != FALSE; }, 5000))
        << "the login window is back";
    EXPECT_EQ(qv::game::g_hKeyboardHook, nullptr) << "the refresh key went with the window";
  }
}

INSTANTIATE_TEST_SUITE_P(Triggers, GameWindowInItsModalLoop,
                         ::testing::Range(size_t(0), sizeof kTriggers / sizeof kTriggers[0]),
                         [](const ::testing::TestParamInfo<size_t>& trigger) { return kTriggers[trigger.param].name; });

}  // namespace
