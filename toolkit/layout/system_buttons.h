// The names of the title-bar buttons that the window base looks up in every layout and handles
// itself: close asks the window's OnCloseRequest, minimise and maximise do what the system's
// buttons do, and restore is hidden when the layout is built and shown while the window is
// maximised (in the place of maximise). A layout without them simply has no such button.
// Portable: the skin check and the launcher's table of needed names use the same constants.
#pragma once
#include <string_view>

namespace qv::layout {

inline constexpr std::u16string_view kSysCloseButton = u"btn_sys_close";
inline constexpr std::u16string_view kSysMinButton = u"btn_sys_min";
inline constexpr std::u16string_view kSysMaxButton = u"btn_sys_max";
inline constexpr std::u16string_view kSysRestoreButton = u"btn_sys_restore";

}  // namespace qv::layout
