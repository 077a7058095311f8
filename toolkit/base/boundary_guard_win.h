// The guard that stands at every place where the system calls into our code: window procedures,
// hook procedures, COM methods and thread procedures. No C++ exception may unwind through user32's, the browser's
// or the thread start's frames (they have no unwind information for it, and they would be left
// in a broken state), so whatever escapes the body is caught here and turned into the answer the
// caller would get from a body that did nothing: DefWindowProc's result, the next hook's answer,
// E_OUTOFMEMORY or E_UNEXPECTED, a failed thread's exit code.
#pragma once
#include <windows.h>

#include <new>

namespace qv::boundary {

// What escaped the body.
enum class Escape {
  OutOfMemory,  // std::bad_alloc (a std::wstring or container that could not grow)
  Other,        // anything else
};

// Runs body() and returns its result. When an exception escapes it, returns fallback(kind)
// instead; the fallback must not throw itself.
template <typename Body, typename Fallback>
auto CallGuarded(Body&& body, Fallback&& fallback) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return fallback(Escape::OutOfMemory);
  } catch (...) {
    return fallback(Escape::Other);
  }
}

// A COM method: E_OUTOFMEMORY when memory ran out, E_UNEXPECTED for anything else.
template <typename Body>
HRESULT GuardCom(Body&& body) noexcept {
  return CallGuarded(body, [](Escape kind) { return kind == Escape::OutOfMemory ? E_OUTOFMEMORY : E_UNEXPECTED; });
}

// A window procedure: the message gets DefWindowProcW's answer, as an unhandled message would.
template <typename Body>
LRESULT GuardWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, Body&& body) noexcept {
  return CallGuarded(body, [&](Escape) { return DefWindowProcW(hWnd, uMsg, wParam, lParam); });
}

// A hook procedure (SetWindowsHookEx): the event goes on to the next hook, as from a hook that
// lets every event pass, and the caller gets that hook's answer.
template <typename Body>
LRESULT GuardHookProc(HHOOK hook, int code, WPARAM wParam, LPARAM lParam, Body&& body) noexcept {
  return CallGuarded(body, [&](Escape) { return CallNextHookEx(hook, code, wParam, lParam); });
}

// The exit code of a thread whose procedure was ended by an exception.
inline constexpr DWORD kThreadFailedExitCode = 1;

// A thread procedure: the thread ends with kThreadFailedExitCode instead of taking the process
// down.
template <typename Body>
DWORD GuardThread(Body&& body) noexcept {
  return CallGuarded(body, [](Escape) { return kThreadFailedExitCode; });
}

}  // namespace qv::boundary
