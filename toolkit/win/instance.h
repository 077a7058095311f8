// The module instance handle of the process (the lowest piece of the toolkit's window side).
#pragma once
#include <windows.h>

// The module instance handle the process was started with. Written once by the entry before any
// window exists; the toolkit registers its window classes, creates windows and finds the skin
// resource with it.
extern HINSTANCE g_hInstance;
