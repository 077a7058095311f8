// Three kernel32 functions that the threads runtime linked into the exe asks for, answered so that
// the exe also starts on Windows 2000 (see runtime_imports_win.cpp).
#pragma once
#include <windows.h>

#include <cstdint>

namespace qv::app {

using TickCount64Fn = ULONGLONG(WINAPI*)();
using AddVectoredHandlerFn = PVOID(WINAPI*)(ULONG, PVECTORED_EXCEPTION_HANDLER);
using RemoveVectoredHandlerFn = ULONG(WINAPI*)(PVOID);

// The functions that the runtime's calls reach: kernel32's own where it has them (looked up once),
// else the fallbacks below.
TickCount64Fn TickCount64Function();
AddVectoredHandlerFn AddVectoredHandlerFunction();
RemoveVectoredHandlerFn RemoveVectoredHandlerFunction();

// What GetTickCount64 gives where kernel32 lacks it: GetTickCount (which wraps every 49.7 days)
// widened to 64 bits, one count for every thread of the process. It counts from GetTickCount's
// value at the first call on, so it equals GetTickCount64 while the system has run less than 49.7
// days at that call; either way it only ever goes up, which is all the runtime's timed waits need.
uint64_t TickCount64FromTickCount();

}  // namespace qv::app
