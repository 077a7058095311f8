#include "testing/testsupport/accessible_query_win.h"

namespace qv::test {

VARIANT AccessibleChild(long id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

std::wstring AccessibleNameOf(IAccessible* acc, long id) {
  BSTR b = nullptr;
  // S_OK with a null string also counts as no name; an allocated empty one stays empty.
  if (acc->get_accName(AccessibleChild(id), &b) != S_OK || !b) return L"(none)";
  std::wstring s(b, SysStringLen(b));
  SysFreeString(b);
  return s;
}

std::wstring AccessibleDefaultActionOf(IAccessible* acc, long id) {
  BSTR b = nullptr;
  if (acc->get_accDefaultAction(AccessibleChild(id), &b) != S_OK || !b) {
    if (b) SysFreeString(b);
    return L"(none)";
  }
  std::wstring s(b, SysStringLen(b));
  SysFreeString(b);
  return s;
}

LONG AccessibleRoleOf(IAccessible* acc, long id) {
  VARIANT v;
  VariantInit(&v);
  return acc->get_accRole(AccessibleChild(id), &v) == S_OK ? v.lVal : -1;
}

LONG AccessibleStateOf(IAccessible* acc, long id) {
  VARIANT v;
  VariantInit(&v);
  return acc->get_accState(AccessibleChild(id), &v) == S_OK ? v.lVal : -1;
}

}  // namespace qv::test
