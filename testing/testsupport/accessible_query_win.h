// Asking a window's accessible object in tests: the child variant and the name, default action,
// role and state of a child, as a screen reader asks them.
#pragma once
#include <windows.h>
#include <oleacc.h>

#include <string>

namespace qv::test {

// The VT_I4 variant that names child `id` (CHILDID_SELF: the object itself).
VARIANT AccessibleChild(long id);
// The child's name, or "(none)" when it has none or the call fails.
std::wstring AccessibleNameOf(IAccessible* acc, long id);
// The child's default action, or "(none)" when it has none or the call fails.
std::wstring AccessibleDefaultActionOf(IAccessible* acc, long id);
// The child's role, or -1 when the call fails.
LONG AccessibleRoleOf(IAccessible* acc, long id);
// The child's state bits, or -1 when the call fails.
LONG AccessibleStateOf(IAccessible* acc, long id);

}  // namespace qv::test
