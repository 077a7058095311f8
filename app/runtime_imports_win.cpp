// The threads runtime that the -posix compilers link into every exe (libwinpthread, statically)
// calls three kernel32 functions that Windows 2000 lacks: GetTickCount64 (Windows Vista and later,
// for its timed waits) and AddVectoredExceptionHandler / RemoveVectoredExceptionHandler (Windows XP
// and later, for a handler that takes the exception by which a thread's name is told to a
// debugger). Imported as they are, Windows 2000 refuses to start the exe before any of our code
// runs.
//
// The runtime calls them through their import pointers (`__imp__GetTickCount64@0` …). This file
// defines those pointers itself, so the linker finds the names defined and never pulls their
// members out of kernel32's import library: the functions stay out of the exe's import table. The
// pointers lead to functions of ours that call kernel32's own where it has them (looked up with
// GetProcAddress on the first call) and a fallback where it does not. They never change, as the
// compiler assumes of import pointers (callers keep their value in a register). The object is
// linked into the exe itself: the runtime is searched after our libraries, so a library member
// that defines nothing but these names would never be taken.
//
// The runtime's TLS callback calls AddVectoredExceptionHandler when the process attaches, before
// any constructor: everything here is constant-initialised and needs no C++ runtime.
#include "app/runtime_imports_win.h"

#include <atomic>

#include "app/tick_count.h"

namespace {

ULONGLONG WINAPI CallTickCount64() { return qv::app::TickCount64Function()(); }
PVOID WINAPI CallAddVectoredHandler(ULONG first, PVECTORED_EXCEPTION_HANDLER handler) {
  return qv::app::AddVectoredHandlerFunction()(first, handler);
}
ULONG WINAPI CallRemoveVectoredHandler(PVOID handle) { return qv::app::RemoveVectoredHandlerFunction()(handle); }

}  // namespace

// The import pointers, named as the compiler spells a stdcall import (the bytes of arguments after
// the @); read-only, and `extern` since a const object would otherwise be this file's alone.
namespace qv::app {
extern "C" {
extern TickCount64Fn const g_importGetTickCount64 __asm__("__imp__GetTickCount64@0") = &CallTickCount64;
extern AddVectoredHandlerFn const g_importAddVectoredExceptionHandler __asm__("__imp__AddVectoredExceptionHandler@8") =
    &CallAddVectoredHandler;
extern RemoveVectoredHandlerFn const g_importRemoveVectoredExceptionHandler __asm__(
    "__imp__RemoveVectoredExceptionHandler@4") = &CallRemoveVectoredHandler;
}
}  // namespace qv::app

namespace {

std::atomic<uint64_t> g_tickCount{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the count is read before any lock exists");

std::atomic<qv::app::TickCount64Fn> g_tickCount64{nullptr};
std::atomic<qv::app::AddVectoredHandlerFn> g_addVectoredHandler{nullptr};
std::atomic<qv::app::RemoveVectoredHandlerFn> g_removeVectoredHandler{nullptr};

// kernel32's `name`, else `fallback`, kept in `slot` after the first call. Threads that come here
// at once look up the same function and store the same pointer.
template <typename Fn>
Fn Kernel32Function(std::atomic<Fn>& slot, const char* name, Fn fallback) {
  if (Fn fn = slot.load(std::memory_order_acquire)) return fn;
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  FARPROC found = kernel32 ? GetProcAddress(kernel32, name) : nullptr;
  Fn fn = found ? reinterpret_cast<Fn>(reinterpret_cast<void*>(found)) : fallback;
  slot.store(fn, std::memory_order_release);
  return fn;
}

ULONGLONG WINAPI WidenedTickCount() { return qv::app::TickCount64FromTickCount(); }

// No handler is added: the runtime takes a null handle as "not added" and then raises its
// thread-name exception only under a debugger, which takes it.
PVOID WINAPI NoVectoredHandler(ULONG, PVECTORED_EXCEPTION_HANDLER) { return nullptr; }
ULONG WINAPI NoVectoredHandlerToRemove(PVOID) { return 0; }

}  // namespace

namespace qv::app {

// GetTickCount64: Windows Vista and later.
TickCount64Fn TickCount64Function() { return Kernel32Function(g_tickCount64, "GetTickCount64", &WidenedTickCount); }

// AddVectoredExceptionHandler: Windows XP and later.
AddVectoredHandlerFn AddVectoredHandlerFunction() {
  return Kernel32Function(g_addVectoredHandler, "AddVectoredExceptionHandler", &NoVectoredHandler);
}

// RemoveVectoredExceptionHandler: Windows XP and later.
RemoveVectoredHandlerFn RemoveVectoredHandlerFunction() {
  return Kernel32Function(g_removeVectoredHandler, "RemoveVectoredExceptionHandler", &NoVectoredHandlerToRemove);
}

uint64_t TickCount64FromTickCount() {
  // A thread that loses the race to store reads the count again: what is stored never goes back,
  // and every reading of GetTickCount is taken after the stored value it widens.
  uint64_t last = g_tickCount.load(std::memory_order_acquire);
  for (;;) {
    const uint64_t now = WidenTickCount(last, GetTickCount());
    if (now == last ||
        g_tickCount.compare_exchange_weak(last, now, std::memory_order_acq_rel, std::memory_order_acquire))
      return now;
  }
}

}  // namespace qv::app
