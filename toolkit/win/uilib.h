// The Win32 window toolkit in one include: control manager, native-window wrapper, window base,
// layout builder with the control-class registry, and the process-wide skin source.
#pragma once
#include "toolkit/win/dialog_builder.h"
#include "toolkit/win/skin_source.h"
#include "toolkit/win/ui_manager.h"
#include "toolkit/win/window_base.h"
#include "toolkit/win/window_wnd.h"
