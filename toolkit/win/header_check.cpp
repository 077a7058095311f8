/*
 * Includes uilib.h with nothing before it and defines the instance handle.
 */
#include "toolkit/win/uilib.h"
HINSTANCE g_hInstance = nullptr;
