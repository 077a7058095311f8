// The shortcut to the running launcher on the common desktop.
#pragma once

namespace qv::login {

// Writes "Quorvane.lnk" on the common desktop pointing to the running exe, replacing one that
// exists. Only the target path is set. Needs COM on the calling thread. Returns true once the
// save was attempted, false when a step before it failed (no folder, path too long, no link
// object); nothing is reported to the player either way.
bool CreateDesktopShortcut();

}  // namespace qv::login
