// The size of the notification-area icon's data (NOTIFYICONDATAW's cbSize) that the running shell
// knows, chosen by the version of shell32.dll (DllGetVersion), as the shell documents it: each
// shell reads the members of its own time and refuses or misreads a larger size. Portable: the
// sizes are those of the i686 layout, written out here; game/tray_icon_win.cpp checks them against
// the real structure.
#pragma once
#include <cstdint>

namespace qv::game {

// A DLL's version as DllGetVersion reports it: major, minor, build.
struct DllVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
};

// The members up to the balloon's flags (dwInfoFlags): NOTIFYICONDATAW_V2_SIZE.
constexpr uint32_t kTrayIconDataSizeV2 = 936;
// And the icon's GUID (guidItem): NOTIFYICONDATAW_V3_SIZE.
constexpr uint32_t kTrayIconDataSizeV3 = 952;
// And the balloon's own icon (hBalloonIcon): the whole structure.
constexpr uint32_t kTrayIconDataSizeFull = 956;

// One row of the choice: from this shell32 version on, this size.
struct TrayIconSizeRow {
  DllVersion from;
  uint32_t size;
  const char* shell;  // the Windows whose shell32 first has that version
};

// In ascending order of `from`.
constexpr TrayIconSizeRow kTrayIconSizes[] = {
    {{5, 0, 0}, kTrayIconDataSizeV2, "Windows 2000"},
    {{6, 0, 0}, kTrayIconDataSizeV3, "Windows XP"},
    {{6, 0, 6000}, kTrayIconDataSizeFull, "Windows Vista"},
};

// The size of the last row whose version is at or below `shell32`. A version below the first row,
// or an unknown one (0.0.0: DllGetVersion missing or failing), gets the first row's size: the
// launcher runs on Windows 2000 and later, and every later shell takes the older sizes too.
uint32_t TrayIconDataSize(DllVersion shell32);

}  // namespace qv::game
