// The three kernel32 functions of the threads runtime, through the import pointers that
// runtime_imports_win.cpp defines (linked into this exe as into the launcher's): where kernel32
// has them (Wine has all three) the calls reach kernel32's own, and the fallback for
// GetTickCount64 counts as GetTickCount does.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/runtime_imports_win.h"

namespace {

void* Kernel32Export(const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name));
}

template <typename Fn>
void* Address(Fn fn) {
  return reinterpret_cast<void*>(fn);
}

constexpr DWORD kTestException = 0xE0515631;
LONG g_handled = 0;

LONG WINAPI CountTestException(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode != kTestException) return EXCEPTION_CONTINUE_SEARCH;
  ++g_handled;
  return EXCEPTION_CONTINUE_EXECUTION;
}

TEST(RuntimeImports, CallsReachKernel32sOwnFunctionsWhereItHasThem) {
  const struct {
    const char* name;
    void* importPointer;  // what a call of the function in this exe goes to
    void* reached;        // where that leads on
  } cases[] = {
      {"GetTickCount64", Address(&GetTickCount64), Address(qv::app::TickCount64Function())},
      {"AddVectoredExceptionHandler", Address(&AddVectoredExceptionHandler),
       Address(qv::app::AddVectoredHandlerFunction())},
      {"RemoveVectoredExceptionHandler", Address(&RemoveVectoredExceptionHandler),
       Address(qv::app::RemoveVectoredHandlerFunction())},
  };
  for (const auto& c : cases) {
    void* own = Kernel32Export(c.name);
    ASSERT_NE(own, nullptr) << c.name << ": this kernel32 lacks it";
    EXPECT_NE(c.importPointer, own) << c.name << ": the import pointer is ours, not an import of kernel32";
    EXPECT_EQ(c.reached, own) << c.name << ": our function calls kernel32's";
  }
}

// Under Wine the tick count moves on only when the wineserver wakes up (a sleep alone may not move
// it): the checks hold a reading between GetTickCount's before and after, and ask no advance.
TEST(RuntimeImports, GetTickCount64AgreesWithGetTickCount) {
  const DWORD before = GetTickCount();
  const ULONGLONG count = GetTickCount64();
  const DWORD after = GetTickCount();
  EXPECT_LE(static_cast<DWORD>(count) - before, after - before)
      << "the low half " << static_cast<DWORD>(count) << " lies between GetTickCount's " << before << " and " << after;
}

TEST(RuntimeImports, AVectoredHandlerAddedThroughThePointerTakesExceptions) {
  g_handled = 0;
  PVOID handle = AddVectoredExceptionHandler(1, &CountTestException);
  ASSERT_NE(handle, nullptr) << "no handler added";
  RaiseException(kTestException, 0, 0, nullptr);
  EXPECT_EQ(g_handled, 1) << "the handler took the exception";
  EXPECT_NE(RemoveVectoredExceptionHandler(handle), 0u);
}

// The fallback: its low half is GetTickCount's at the moment of the call, so it moves on with it,
// and it never goes back.
TEST(RuntimeImports, FallbackTickCountFollowsGetTickCount) {
  const DWORD start = GetTickCount();
  uint64_t last = 0;
  for (int i = 0; i < 5; ++i) {
    const DWORD before = GetTickCount();
    const uint64_t count = qv::app::TickCount64FromTickCount();
    const DWORD after = GetTickCount();
    const DWORD low = static_cast<DWORD>(count);
    EXPECT_LE(low - before, after - before)
        << "reading " << i << ": the low half " << low << " lies between GetTickCount's " << before << " and " << after;
    EXPECT_GE(count, last) << "reading " << i;
    if (i > 0) {
      EXPECT_LE(count - last, static_cast<uint64_t>(after - start))
          << "reading " << i << ": moved on by " << count - last << ", GetTickCount by " << after - start;
    }
    last = count;
    Sleep(10);
  }
}

}  // namespace
