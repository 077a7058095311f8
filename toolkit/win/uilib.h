// The Win32 window toolkit in one include: control manager, native-window wrapper, window base.
#pragma once
#include "toolkit/win/ui_manager.h"
#include "toolkit/win/window_base.h"
#include "toolkit/win/window_wnd.h"
