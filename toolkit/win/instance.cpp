/*
 * Defines the shared instance handle, null until the entry sets it.
 */
#include "toolkit/win/instance.h"

HINSTANCE g_hInstance = nullptr;
