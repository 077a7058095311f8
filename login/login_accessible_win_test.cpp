// The login window as a screen reader sees it, through oleacc as screen readers ask (WM_GETOBJECT
// answered with the window's accessible object): its children with role, name, place and
// default action, and the default action of the minimise button doing what its click does.
#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/launcher_win.h"
#include "login/login_wnd.h"
#include "login/web_wnd.h"
#include "toolkit/win/ui_manager.h"
#include "testing/testsupport/accessible_query_win.h"
#include "testing/testsupport/launcher_fixture_win.h"
#include "testing/testsupport/win_test_util.h"
#include "testing/testsupport/window_query_win.h"

namespace {

using qv::test::PumpLikeTheLoop;
constexpr auto Child = qv::test::AccessibleChild;

std::string Text(BSTR b) { return b ? qv::test::Narrow(std::wstring(b, SysStringLen(b))) : std::string("(null)"); }

std::string RoleName(LONG role) {
  switch (role) {
    case ROLE_SYSTEM_PUSHBUTTON: return "push button";
    case ROLE_SYSTEM_STATICTEXT: return "static text";
    case ROLE_SYSTEM_CLIENT: return "client";
    default: return "role " + std::to_string(role);
  }
}

class LoginAccessible : public qv::test::LauncherTest {
 protected:
  void TearDown() override { ShutDownLauncher(); }
  IAccessible* ClientObject() {
    IAccessible* acc = nullptr;
    HRESULT hr =
        AccessibleObjectFromWindow(Login(), DWORD(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&acc));
    EXPECT_EQ(hr, S_OK);
    return SUCCEEDED(hr) ? acc : nullptr;
  }
};

TEST_F(LoginAccessible, ChildrenHaveRolesNamesPlacesAndThePressAction) {
  ASSERT_TRUE(StartLauncher());
  ASSERT_TRUE(WaitForPane(10000));
  IAccessible* acc = ClientObject();
  ASSERT_NE(acc, nullptr);
  long count = 0;
  ASSERT_EQ(acc->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 7) << "six buttons and the login page";
  RECT rw;
  GetWindowRect(Login(), &rw);
  // The login layout's buttons in document order; places as the layout gives them, in the
  // client area, which is the whole frameless window.
  struct Row {
    const char* layoutName;
    const char* name;
    RECT client;
  } rows[] = {
      {"btn_gwsy", "官网首页", {298, 128, 428, 171}},  {"btn_zhcz", "账号充值", {428, 128, 558, 171}},
      {"btn_kfzx", "客服中心", {558, 128, 688, 171}},  {"btn_wjlt", "玩家论坛", {688, 128, 818, 171}},
      {"btn_sys_min", "最小化", {836, 136, 868, 168}}, {"btn_sys_close", "关闭", {846, 103, 881, 138}},
  };
  for (long id = 1; id <= 6 && id <= count; ++id) {
    const Row& r = rows[id - 1];
    SCOPED_TRACE(std::string("child ") + std::to_string(id) + " " + r.layoutName);
    BSTR name = nullptr;
    EXPECT_EQ(acc->get_accName(Child(id), &name), S_OK);
    EXPECT_EQ(Text(name), r.name);
    SysFreeString(name);
    VARIANT role;
    VariantInit(&role);
    ASSERT_EQ(acc->get_accRole(Child(id), &role), S_OK);
    EXPECT_EQ(role.vt, VT_I4);
    EXPECT_EQ(RoleName(role.lVal), "push button");
    long x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(acc->accLocation(&x, &y, &w, &h, Child(id)), S_OK);
    EXPECT_EQ(x, rw.left + r.client.left);
    EXPECT_EQ(y, rw.top + r.client.top);
    EXPECT_EQ(w, r.client.right - r.client.left);
    EXPECT_EQ(h, r.client.bottom - r.client.top);
    VARIANT state;
    VariantInit(&state);
    ASSERT_EQ(acc->get_accState(Child(id), &state), S_OK);
    EXPECT_TRUE(state.lVal & STATE_SYSTEM_FOCUSABLE) << std::hex << state.lVal;
    EXPECT_FALSE(state.lVal & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE)) << std::hex << state.lVal;
    BSTR action = nullptr;
    EXPECT_EQ(acc->get_accDefaultAction(Child(id), &action), S_OK);
    EXPECT_EQ(Text(action), "按下");
    SysFreeString(action);
    // The point in the middle of the button is that button (the close button lies over the
    // minimise button's top right corner, so its lower left quarter is taken).
    VARIANT hit;
    VariantInit(&hit);
    const long hx = rw.left + (r.client.left + r.client.right) / 2 - (id == 5 ? 8 : 0);
    const long hy = rw.top + (r.client.top + r.client.bottom) / 2 + (id == 5 ? 8 : 0);
    ASSERT_EQ(acc->accHitTest(hx, hy, &hit), S_OK);
    EXPECT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, id);
  }
  // The window itself: a client object named by its caption.
  VARIANT role;
  VariantInit(&role);
  ASSERT_EQ(acc->get_accRole(Child(CHILDID_SELF), &role), S_OK);
  EXPECT_EQ(RoleName(role.lVal), "client");
  BSTR name = nullptr;
  EXPECT_EQ(acc->get_accName(Child(CHILDID_SELF), &name), S_OK);
  EXPECT_EQ(Text(name), "Quorvane");
  SysFreeString(name);
  // Outside the window's range of children.
  EXPECT_EQ(acc->get_accName(Child(8), &name), E_INVALIDARG);
  acc->Release();
}

// The pane's page is the login window's seventh child, in the pane's place; it leads to the
// browser window's own accessible object, as a hit test over it and the focus inside it do.
TEST_F(LoginAccessible, ThePageChildLeadsToTheLoginPanesBrowser) {
  ASSERT_TRUE(StartLauncher());
  ASSERT_TRUE(WaitForPane(10000));
  CLoginWnd* login = m_pLogin;
  ASSERT_NE(login, nullptr);
  HWND pane = login->PaneWindow();
  ASSERT_NE(pane, nullptr);
  auto* paneWnd = static_cast<CWebWnd*>(CWindowWnd::FromHandle(pane));
  ASSERT_TRUE(PumpLikeTheLoop([&] { return paneWnd->m_pBrowser->GetControlWindow() != nullptr; }, 5000));
  HWND browser = paneWnd->m_pBrowser->GetControlWindow();
  IAccessible* acc = ClientObject();
  ASSERT_NE(acc, nullptr);
  EXPECT_EQ(qv::test::AccessibleNameOf(acc, 7), L"登录页面");
  EXPECT_EQ(qv::test::AccessibleRoleOf(acc, 7), ROLE_SYSTEM_CLIENT);
  RECT rp;
  GetWindowRect(pane, &rp);
  long x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(acc->accLocation(&x, &y, &w, &h, Child(7)), S_OK);
  EXPECT_EQ((std::vector<long>{x, y, w, h}),
            (std::vector<long>{rp.left, rp.top, rp.right - rp.left, rp.bottom - rp.top}));
  // The window of what each way leads to.
  auto windowOf = [](IDispatch* disp) {
    HWND hwnd = nullptr;
    IAccessible* object = nullptr;
    if (disp && SUCCEEDED(disp->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&object)))) {
      if (FAILED(WindowFromAccessibleObject(object, &hwnd))) hwnd = nullptr;
      object->Release();
    }
    if (disp) disp->Release();
    return hwnd;
  };
  IDispatch* child = nullptr;
  ASSERT_EQ(acc->get_accChild(Child(7), &child), S_OK);
  EXPECT_EQ(windowOf(child), browser) << "get_accChild";
  VARIANT hit;
  VariantInit(&hit);
  ASSERT_EQ(acc->accHitTest((rp.left + rp.right) / 2, (rp.top + rp.bottom) / 2, &hit), S_OK);
  ASSERT_EQ(hit.vt, VT_DISPATCH);
  EXPECT_EQ(windowOf(hit.pdispVal), browser) << "accHitTest over the page";
  // The buttons are simple elements still.
  EXPECT_EQ(acc->get_accChild(Child(1), &child), S_FALSE);
  // F6 into the page: the focus is inside the browser's window.
  SetForegroundWindow(Login());
  SetFocus(Login());
  ASSERT_TRUE(PumpLikeTheLoop([&] { return GetFocus() == Login(); }, 3000));
  SendMessageW(Login(), WM_KEYDOWN, VK_F6, 0);
  ASSERT_TRUE(PumpLikeTheLoop([&] { return GetFocus() == browser || IsChild(browser, GetFocus()); }, 3000));
  VARIANT focus;
  VariantInit(&focus);
  ASSERT_EQ(acc->get_accFocus(&focus), S_OK);
  ASSERT_EQ(focus.vt, VT_DISPATCH);
  EXPECT_EQ(windowOf(focus.pdispVal), browser) << "get_accFocus in the page";
  acc->Release();
}

TEST_F(LoginAccessible, PressOnMinimiseMinimisesTheWindow) {
  ASSERT_TRUE(StartLauncher());
  ASSERT_TRUE(WaitForPane(10000));
  IAccessible* acc = ClientObject();
  ASSERT_NE(acc, nullptr);
  ASSERT_FALSE(IsIconic(Login()));
  EXPECT_EQ(acc->accDoDefaultAction(Child(5)), S_OK);
  EXPECT_TRUE(PumpLikeTheLoop([&] { return IsIconic(Login()) != FALSE; }, 5000)) << "the login window is not minimised";
  // No default action for the window itself.
  EXPECT_EQ(acc->accDoDefaultAction(Child(CHILDID_SELF)), DISP_E_MEMBERNOTFOUND);
  acc->Release();
  ShowWindow(Login(), SW_RESTORE);
}

}  // namespace
