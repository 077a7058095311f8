#include "toolkit/win/accessible_win.h"

#include <oleacc.h>

#include <string>
#include <utility>
#include <vector>

#include "toolkit/base/boundary_guard_win.h"
#include "toolkit/base/com_ptr_win.h"
#include "toolkit/base/system_library_win.h"
#include "toolkit/base/wide.h"
#include "toolkit/layout/events.h"

namespace qv::win {

namespace {

// oleacc.dll's functions, found on the first WM_GETOBJECT (oleacc exists since Windows 98/2000).
struct OleaccFunctions {
  LRESULT(WINAPI* lresultFromObject)(REFIID, WPARAM, LPUNKNOWN) = nullptr;
  HRESULT(WINAPI* createStdAccessibleObject)(HWND, LONG, REFIID, void**) = nullptr;
  HRESULT(WINAPI* accessibleObjectFromWindow)(HWND, DWORD, REFIID, void**) = nullptr;
  HMODULE module = nullptr;
};

// The longest window caption told as the window's name (the game title comes from a page).
constexpr int kMaxWindowNameLength = 32767;

HMODULE LoadSystemOleacc() { return qv::LoadSystemLibrary(L"oleacc.dll"); }

// Loaded once for the process and kept (the objects handed out live in it); null when missing.
const OleaccFunctions* Oleacc() {
  static OleaccFunctions functions;
  static int state = 0;  // 0 not tried, 1 loaded, -1 failed
  if (state == 0) {
    state = -1;
    if (HMODULE module = LoadSystemOleacc()) {
      functions.lresultFromObject = reinterpret_cast<decltype(functions.lresultFromObject)>(
          reinterpret_cast<void*>(GetProcAddress(module, "LresultFromObject")));
      functions.createStdAccessibleObject = reinterpret_cast<decltype(functions.createStdAccessibleObject)>(
          reinterpret_cast<void*>(GetProcAddress(module, "CreateStdAccessibleObject")));
      functions.accessibleObjectFromWindow = reinterpret_cast<decltype(functions.accessibleObjectFromWindow)>(
          reinterpret_cast<void*>(GetProcAddress(module, "AccessibleObjectFromWindow")));
      functions.module = module;
      if (functions.lresultFromObject) state = 1;
    }
  }
  return state == 1 ? &functions : nullptr;
}

// The length is passed explicitly, so the text need not end in a null. The result is null when
// memory runs out; otherwise it belongs to whoever receives it, who frees it with SysFreeString.
BSTR MakeBstr(std::u16string_view text) {
  std::wstring w = qv::ToWide(std::u16string(text));
  return SysAllocStringLen(w.data(), UINT(w.size()));
}

// The type information of IAccessible from oleacc's own type library (the TYPELIB resource of the
// oleacc.dll loaded from the system folder), through which IDispatch is answered: its interface
// half, so that ITypeInfo::Invoke calls the object's own methods through the vtable. Loaded once
// and kept for the process; null when the library has none.
ITypeInfo* AccessibleTypeInfo() {
  static ITypeInfo* const info = []() -> ITypeInfo* {
    const OleaccFunctions* f = Oleacc();
    wchar_t path[MAX_PATH];
    const DWORD n = f ? GetModuleFileNameW(f->module, path, MAX_PATH) : 0;
    if (n == 0 || n >= MAX_PATH) return nullptr;
    qv::com::ComPtr<ITypeLib> lib;
    if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, lib.Put())) || !lib) return nullptr;
    qv::com::ComPtr<ITypeInfo> type;
    if (FAILED(lib->GetTypeInfoOfGuid(__uuidof(IAccessible), type.Put())) || !type) return nullptr;
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(type->GetTypeAttr(&attr)) && attr) {
      const bool dispatch = attr->typekind == TKIND_DISPATCH;
      type->ReleaseTypeAttr(attr);
      HREFTYPE ref = 0;
      qv::com::ComPtr<ITypeInfo> vtable;
      if (dispatch && SUCCEEDED(type->GetRefTypeOfImplType(-1, &ref)) &&
          SUCCEEDED(type->GetRefTypeInfo(ref, vtable.Put())))
        type = std::move(vtable);
    }
    return type.Detach();  // kept for the process
  }();
  return info;
}

bool IsOwnThread(HWND h) { return h && GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId(); }

}  // namespace

LONG SystemRoleOf(qv::layout::AccessibleRole role) {
  switch (role) {
    case qv::layout::AccessibleRole::PushButton: return ROLE_SYSTEM_PUSHBUTTON;
    case qv::layout::AccessibleRole::StaticText: return ROLE_SYSTEM_STATICTEXT;
    case qv::layout::AccessibleRole::Client: return ROLE_SYSTEM_CLIENT;
    case qv::layout::AccessibleRole::Alert: return ROLE_SYSTEM_ALERT;
  }
  return ROLE_SYSTEM_CLIENT;
}

// The toolkit's bits and the system's are separate sets, so they are translated one at a time and
// a bit without a line here is dropped. For example, kAccFocused with kAccFocusable gives
// STATE_SYSTEM_FOCUSED (0x4) with STATE_SYSTEM_FOCUSABLE (0x100000), together 0x100004.
LONG SystemStateOf(uint32_t state) {
  using namespace qv::layout;
  LONG s = 0;
  if (state & kAccFocused) s |= STATE_SYSTEM_FOCUSED;
  if (state & kAccHot) s |= STATE_SYSTEM_HOTTRACKED;
  if (state & kAccPressed) s |= STATE_SYSTEM_PRESSED;
  if (state & kAccUnavailable) s |= STATE_SYSTEM_UNAVAILABLE;
  if (state & kAccInvisible) s |= STATE_SYSTEM_INVISIBLE;
  if (state & kAccFocusable) s |= STATE_SYSTEM_FOCUSABLE;
  return s;
}

// COM interfaces have no virtual destructor: the object is destroyed only by its own Release,
// never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The window's client object. Every method runs on the window's thread (calls from other
// processes arrive through the message loop) and asks the control tree afresh, so it always
// describes the window as it is; once detached every method answers RPC_E_DISCONNECTED.
class CAccessibleWindow final : public IAccessible {
 public:
  explicit CAccessibleWindow(CAccessibleBridge* bridge)
      : m_pInput(bridge->m_pInput), m_hWnd(bridge->m_hWnd), m_pBridge(bridge) {}
  void Detach() {
    m_pInput = nullptr;
    m_hWnd = nullptr;
    m_pBridge = nullptr;
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // The three interfaces form one inheritance chain, so a single pointer serves them all and
    // IUnknown keeps the one identity COM demands.
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible)) {
      *ppv = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_lRefs)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member is gone after the delete.
    LONG n = InterlockedDecrement(&m_lRefs);
    if (n == 0) delete this;
    return ULONG(n);
  }

  // IDispatch through IAccessible's type information in oleacc's type library (scripts and
  // late-bound clients); without it (a library without the resource) there is none to give.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    *pctinfo = AccessibleTypeInfo() ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) override {
    if (!ppTInfo) return E_POINTER;
    *ppTInfo = nullptr;
    if (iTInfo != 0) return DISP_E_BADINDEX;
    ITypeInfo* info = AccessibleTypeInfo();
    if (!info) return E_NOTIMPL;
    info->AddRef();
    *ppTInfo = info;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                                          DISPID* rgDispId) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = AccessibleTypeInfo();
    return info ? info->GetIDsOfNames(rgszNames, cNames, rgDispId) : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = AccessibleTypeInfo();
    if (!info) return E_NOTIMPL;
    return info->Invoke(static_cast<IAccessible*>(this), dispIdMember, wFlags, pDispParams, pVarResult, pExcepInfo,
                        puArgErr);
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** ppdispParent) override {
    return Guard(ppdispParent, [&] {
      *ppdispParent = nullptr;
      const OleaccFunctions* f = Oleacc();
      if (!f || !f->createStdAccessibleObject) return S_FALSE;
      // The window object of the same window, as the system's client objects have it.
      return f->createStdAccessibleObject(m_hWnd, OBJID_WINDOW, __uuidof(IDispatch),
                                          reinterpret_cast<void**>(ppdispParent));
    });
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* pcountChildren) override {
    return Guard(pcountChildren, [&] {
      *pcountChildren = ChildCount();
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT varChild, IDispatch** ppdispChild) override {
    return Guard(ppdispChild, [&] {
      *ppdispChild = nullptr;
      long id = 0;
      HRESULT hr = ChildId(varChild, id);
      if (FAILED(hr)) return hr;
      if (id == CHILDID_SELF) return E_INVALIDARG;
      // A grafted child leads to its window's own object; the others are simple elements.
      return GraftObject(GraftWindowOf(id), ppdispChild) ? S_OK : S_FALSE;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT varChild, BSTR* pszName) override {
    return Guard(pszName, [&] {
      *pszName = nullptr;
      long id = 0;
      HRESULT hr = ChildId(varChild, id);
      if (FAILED(hr)) return hr;
      std::u16string name;
      if (id == CHILDID_SELF) {
        name = WindowName();
      } else {
        name = Describe(id).name;
      }
      if (name.empty()) return S_FALSE;
      *pszName = MakeBstr(name);
      return *pszName ? S_OK : E_OUTOFMEMORY;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT varChild, BSTR* pszValue) override {
    return NoText(varChild, pszValue);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT varChild, BSTR* pszDescription) override {
    return ChildText(varChild, pszDescription, [&](const qv::layout::AccessibleChild& a) {
      return a.description.empty() ? WindowText(AccessibleTextKind::Description, a.control) : a.description;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT varChild, VARIANT* pvarRole) override {
    return Guard(pvarRole, [&] {
      VariantInit(pvarRole);
      long id = 0;
      HRESULT hr = ChildId(varChild, id);
      if (FAILED(hr)) return hr;
      pvarRole->vt = VT_I4;
      pvarRole->lVal = id == CHILDID_SELF ? ROLE_SYSTEM_CLIENT : SystemRoleOf(Describe(id).role);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT varChild, VARIANT* pvarState) override {
    return Guard(pvarState, [&] {
      VariantInit(pvarState);
      long id = 0;
      HRESULT hr = ChildId(varChild, id);
      if (FAILED(hr)) return hr;
      const bool windowFocused = GetFocus() == m_hWnd;
      LONG state = 0;
      if (id == CHILDID_SELF) {
        state = STATE_SYSTEM_FOCUSABLE;
        if (!IsWindowVisible(m_hWnd)) state |= STATE_SYSTEM_INVISIBLE;
        // Disabled while a box it owns is up: nothing of it can be used or focused.
        if (!IsWindowEnabled(m_hWnd)) state = (state & ~STATE_SYSTEM_FOCUSABLE) | STATE_SYSTEM_UNAVAILABLE;
        if (windowFocused && !FocusedId()) state |= STATE_SYSTEM_FOCUSED;
      } else {
        uint32_t bits = ChildNow(id).state;
        // A control holds the focus for the player only while its window has it.
        if (!windowFocused) bits &= ~qv::layout::kAccFocused;
        state = SystemStateOf(bits);
      }
      pvarState->vt = VT_I4;
      pvarState->lVal = state;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT varChild, BSTR* pszHelp) override { return NoText(varChild, pszHelp); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* pszHelpFile, VARIANT, long* pidTopic) override {
    if (pszHelpFile) *pszHelpFile = nullptr;
    if (pidTopic) *pidTopic = 0;
    return m_pInput ? S_FALSE : RPC_E_DISCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT varChild, BSTR* pszKeyboardShortcut) override {
    return ChildText(varChild, pszKeyboardShortcut, [&](const qv::layout::AccessibleChild& a) {
      return WindowText(AccessibleTextKind::KeyboardShortcut, a.control);
    });
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* pvarChild) override {
    return Guard(pvarChild, [&] {
      VariantInit(pvarChild);
      HWND focus = GetFocus();
      if (!focus) return S_FALSE;
      if (focus == m_hWnd) {
        pvarChild->vt = VT_I4;
        pvarChild->lVal = FocusedId();
        return S_OK;
      }
      // The keyboard in a grafted page: that page's object, which tells where inside it.
      const long count = ChildCount();
      for (long id = 1; id <= count; ++id) {
        HWND graft = GraftWindowOf(id);
        if (!graft || (focus != graft && !IsChild(graft, focus))) continue;
        IDispatch* object = nullptr;
        if (!GraftObject(graft, &object)) return S_FALSE;
        pvarChild->vt = VT_DISPATCH;
        pvarChild->pdispVal = object;
        return S_OK;
      }
      return S_FALSE;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* pvarChildren) override {
    return Guard(pvarChildren, [&] {
      VariantInit(pvarChildren);
      return S_FALSE;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT varChild, BSTR* pszDefaultAction) override {
    return Guard(pszDefaultAction, [&] {
      *pszDefaultAction = nullptr;
      long id = 0;
      HRESULT hr = ChildId(varChild, id);
      if (FAILED(hr)) return hr;
      if (id == CHILDID_SELF || !ChildNow(id).hasDefaultAction) return S_FALSE;
      *pszDefaultAction = SysAllocString(L"按下");  // the push button's default action: press
      return *pszDefaultAction ? S_OK : E_OUTOFMEMORY;
    });
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flagsSelect, VARIANT varChild) override {
    return Call([&] {
      long id = 0;
      HRESULT hr = ChildId(varChild, id);
      if (FAILED(hr)) return hr;
      if (flagsSelect != SELFLAG_TAKEFOCUS) return E_INVALIDARG;
      if (id == CHILDID_SELF) {
        SetFocus(m_hWnd);
        return S_OK;
      }
      qv::layout::AccessibleChild a = ChildNow(id);
      if (!(a.state & qv::layout::kAccFocusable)) return S_FALSE;
      SetFocus(m_hWnd);
      m_pInput->SetFocus(a.control);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* pxLeft, long* pyTop, long* pcxWidth, long* pcyHeight,
                                        VARIANT varChild) override {
    return Call([&] {
      if (!pxLeft || !pyTop || !pcxWidth || !pcyHeight) return E_POINTER;
      *pxLeft = *pyTop = *pcxWidth = *pcyHeight = 0;
      long id = 0;
      HRESULT hr = ChildId(varChild, id);
      if (FAILED(hr)) return hr;
      RECT rc{};
      if (id == CHILDID_SELF) {
        GetClientRect(m_hWnd, &rc);
      } else {
        UiRect r = Describe(id).rect;
        rc = RECT{r.left, r.top, r.right, r.bottom};
      }
      POINT tl{rc.left, rc.top};
      ClientToScreen(m_hWnd, &tl);
      *pxLeft = tl.x;
      *pyTop = tl.y;
      *pcxWidth = rc.right - rc.left;
      *pcyHeight = rc.bottom - rc.top;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long navDir, VARIANT varStart, VARIANT* pvarEndUpAt) override {
    return Guard(pvarEndUpAt, [&] {
      VariantInit(pvarEndUpAt);
      long id = 0;
      HRESULT hr = ChildId(varStart, id);
      if (FAILED(hr)) return hr;
      const long count = ChildCount();
      long to = 0;
      switch (navDir) {
        case NAVDIR_FIRSTCHILD: to = id == CHILDID_SELF ? 1 : 0; break;
        case NAVDIR_LASTCHILD: to = id == CHILDID_SELF ? count : 0; break;
        case NAVDIR_NEXT: to = id == CHILDID_SELF ? 0 : id + 1; break;
        case NAVDIR_PREVIOUS: to = id == CHILDID_SELF ? 0 : id - 1; break;
        default: return id == CHILDID_SELF ? S_FALSE : E_NOTIMPL;
      }
      if (to < 1 || to > count) return S_FALSE;
      pvarEndUpAt->vt = VT_I4;
      pvarEndUpAt->lVal = to;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long xLeft, long yTop, VARIANT* pvarChild) override {
    return Guard(pvarChild, [&] {
      VariantInit(pvarChild);
      POINT pt{xLeft, yTop};
      ScreenToClient(m_hWnd, &pt);
      RECT rc;
      GetClientRect(m_hWnd, &rc);
      if (!PtInRect(&rc, pt)) return S_FALSE;
      long id = 0;
      // The page window lies over this one: its place first.
      if (HWND page = m_pBridge->m_hPage) {
        RECT rcPage;
        if (IsWindowVisible(page) && GetWindowRect(page, &rcPage) && PtInRect(&rcPage, POINT{xLeft, yTop}))
          id = PageChildId();
      }
      CControlUI* root = m_pInput->GetRoot();
      for (CControlUI* c = root && !id ? root->FindControlAt(UiPoint{pt.x, pt.y}) : nullptr; c && !id;
           c = c->GetParent())
        id = qv::layout::AccessibleIdOf(root, c);
      // Over a grafted page: the page's object, which hit-tests on inside it.
      IDispatch* object = nullptr;
      if (id && GraftObject(GraftWindowOf(id), &object)) {
        pvarChild->vt = VT_DISPATCH;
        pvarChild->pdispVal = object;
        return S_OK;
      }
      pvarChild->vt = VT_I4;
      pvarChild->lVal = id;  // 0 is CHILDID_SELF: the window's own background
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT varChild) override {
    return Call([&] {
      long id = 0;
      HRESULT hr = ChildId(varChild, id);
      if (FAILED(hr)) return hr;
      // A press that would do nothing now (a hidden or disabled button, a hidden or disabled
      // window, a box or menu of the window open) is no default action: the same answer as for a
      // child that has none, so that it matches get_accDefaultAction's.
      if (id == CHILDID_SELF || !ChildNow(id).hasDefaultAction) return DISP_E_MEMBERNOTFOUND;
      // The press is carried out after the call has returned: a click may open a menu or a
      // confirmation box, and the screen reader must not wait inside its call for the player.
      return PostMessageW(m_hWnd, CAccessibleBridge::PressMessage(), WPARAM(id), 0) ? S_OK : E_FAIL;
    });
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return m_pInput ? E_NOTIMPL : RPC_E_DISCONNECTED; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return m_pInput ? E_NOTIMPL : RPC_E_DISCONNECTED; }

 private:
  ~CAccessibleWindow() = default;

  // The body, when still attached, behind the COM boundary's guard.
  template <typename Body>
  HRESULT Call(Body&& body) {
    if (!m_pInput || !IsWindow(m_hWnd)) return RPC_E_DISCONNECTED;
    return qv::boundary::GuardCom(body);
  }
  template <typename Out, typename Body>
  HRESULT Guard(Out* out, Body&& body) {
    if (!out) return E_POINTER;
    return Call(body);
  }
  HRESULT NoText(VARIANT varChild, BSTR* out) {
    return Guard(out, [&] {
      *out = nullptr;
      long id = 0;
      HRESULT hr = ChildId(varChild, id);
      return FAILED(hr) ? hr : S_FALSE;
    });
  }
  // A text of a child (none for the window itself): S_FALSE when it is empty.
  template <typename TextOf>
  HRESULT ChildText(VARIANT varChild, BSTR* out, TextOf&& textOf) {
    return Guard(out, [&] {
      *out = nullptr;
      long id = 0;
      HRESULT hr = ChildId(varChild, id);
      if (FAILED(hr)) return hr;
      if (id == CHILDID_SELF) return S_FALSE;
      const std::u16string text = textOf(Describe(id));
      if (text.empty()) return S_FALSE;
      *out = MakeBstr(text);
      return *out ? S_OK : E_OUTOFMEMORY;
    });
  }

  std::vector<CControlUI*> Children() const { return qv::layout::AccessibleControls(m_pInput->GetRoot()); }
  // The layout's children, then the page child when the window has a page window.
  long ChildCount() const { return long(Children().size()) + (m_pBridge->m_hPage ? 1 : 0); }
  long PageChildId() const { return m_pBridge->m_hPage ? ChildCount() : 0; }
  // The child id of a VARIANT: VT_I4 between 0 (the window itself) and the number of children.
  HRESULT ChildId(const VARIANT& v, long& id) const {
    if (v.vt != VT_I4) return E_INVALIDARG;
    if (v.lVal < 0 || v.lVal > ChildCount()) return E_INVALIDARG;
    id = v.lVal;
    return S_OK;
  }
  qv::layout::AccessibleChild Describe(long id) const {
    if (id != 0 && id == PageChildId()) return DescribePage();
    std::vector<CControlUI*> list = Children();
    CControlUI* c = id >= 1 && size_t(id) <= list.size() ? list[size_t(id - 1)] : nullptr;
    qv::layout::AccessibleChild a = qv::layout::DescribeAccessible(
        c, [this](std::u16string_view name) { return WindowText(AccessibleTextKind::Name, name); });
    if (c && c == m_pBridge->m_pAlert) a.role = qv::layout::AccessibleRole::Alert;
    return a;
  }
  // The page child: a client object in the page window's place (client coordinates of this
  // window), invisible while that window is.
  qv::layout::AccessibleChild DescribePage() const {
    qv::layout::AccessibleChild a;
    a.role = qv::layout::AccessibleRole::Client;
    a.name = m_pBridge->m_sPageName;
    HWND page = m_pBridge->m_hPage;
    RECT rc{};
    if (IsWindow(page) && GetWindowRect(page, &rc)) {
      POINT tl{rc.left, rc.top};
      ScreenToClient(m_hWnd, &tl);
      a.rect = UiRect{tl.x, tl.y, tl.x + (rc.right - rc.left), tl.y + (rc.bottom - rc.top)};
    }
    if (!IsWindow(page) || !IsWindowVisible(page)) a.state |= qv::layout::kAccInvisible;
    return a;
  }
  // A child as the player finds it now: its own state and its window's. A hidden window's
  // children are invisible and a disabled window's unavailable, neither focusable; a default
  // action only where a press is carried out now.
  qv::layout::AccessibleChild ChildNow(long id) const {
    using namespace qv::layout;
    AccessibleChild a = Describe(id);
    if (!IsWindowVisible(m_hWnd)) a.state = (a.state | kAccInvisible) & ~kAccFocusable;
    if (!IsWindowEnabled(m_hWnd)) a.state = (a.state | kAccUnavailable) & ~kAccFocusable;
    if (a.hasDefaultAction && !(m_pBridge && m_pBridge->TakesPresses())) a.hasDefaultAction = false;
    return a;
  }
  long FocusedId() const { return qv::layout::AccessibleIdOf(m_pInput->GetRoot(), m_pInput->GetFocus()); }
  // What the window says of a control (nothing for one without a layout name).
  std::u16string WindowText(AccessibleTextKind kind, std::u16string_view controlName) const {
    return controlName.empty() || !m_pBridge->m_texts ? std::u16string() : m_pBridge->m_texts(kind, controlName);
  }
  std::u16string WindowText(AccessibleTextKind kind, const CControlUI* control) const {
    return control ? WindowText(kind, control->GetName()) : std::u16string();
  }
  // The window's caption, whole (up to kMaxWindowNameLength characters).
  std::u16string WindowName() const {
    const int length = GetWindowTextLengthW(m_hWnd);
    if (length <= 0) return {};
    std::wstring text(size_t(length < kMaxWindowNameLength ? length : kMaxWindowNameLength) + 1, L'\0');
    const int got = GetWindowTextW(m_hWnd, text.data(), int(text.size()));
    text.resize(size_t(got > 0 ? got : 0));
    return qv::ToUtf16(text);
  }
  // The native window a child is grafted from: a shown control's own window, or for the page
  // child the page window's page (asked through PageMessage); null for a simple element.
  HWND GraftWindowOf(long id) const {
    if (id <= 0) return nullptr;
    if (id == PageChildId()) {
      HWND page = m_pBridge->m_hPage;
      if (!IsWindow(page) || !IsWindowVisible(page) || !IsOwnThread(page)) return nullptr;
      HWND h = reinterpret_cast<HWND>(SendMessageW(page, CAccessibleBridge::PageMessage(), 0, 0));
      return h && (h == page || IsChild(page, h)) ? h : nullptr;
    }
    std::vector<CControlUI*> list = Children();
    CControlUI* c = size_t(id) <= list.size() ? list[size_t(id - 1)] : nullptr;
    if (!c || !qv::layout::IsShown(c)) return nullptr;
    HWND h = static_cast<HWND>(c->NativeWindow());
    return h && IsWindow(h) ? h : nullptr;
  }
  // The window object of a grafted window (AccessibleObjectFromWindow, OBJID_WINDOW: its own
  // client and the page inside are its children); false without one.
  static bool GraftObject(HWND h, IDispatch** out) {
    *out = nullptr;
    const OleaccFunctions* f = Oleacc();
    if (!h || !f || !f->accessibleObjectFromWindow) return false;
    if (FAILED(f->accessibleObjectFromWindow(h, DWORD(OBJID_WINDOW), __uuidof(IDispatch),
                                             reinterpret_cast<void**>(out))) ||
        !*out) {
      *out = nullptr;
      return false;
    }
    return true;
  }

  LONG m_lRefs = 1;
  CInputRouter* m_pInput;
  HWND m_hWnd;
  CAccessibleBridge* m_pBridge;  // null once detached
};

#pragma GCC diagnostic pop

CAccessibleBridge::~CAccessibleBridge() { Detach(); }

// An object already handed out keeps its earlier router and window, so Detach must come before
// binding to another pair.
void CAccessibleBridge::Bind(CInputRouter* input, HWND hWnd) {
  m_pInput = input;
  m_hWnd = hWnd;
}

void CAccessibleBridge::Detach() {
  m_pInput = nullptr;
  m_hWnd = nullptr;
  m_hPage = nullptr;
  m_pAlert = nullptr;
  if (CAccessibleWindow* object = m_pObject) {
    m_pObject = nullptr;
    object->Detach();
    // The stubs that hand the object to other apartments and processes let go of it: their
    // clients' proxies are cut off with the window.
    CoDisconnectObject(static_cast<IAccessible*>(object), 0);
    object->Release();  // the reference held since the object was made (OnGetObject)
  }
}

void CAccessibleBridge::SetPageWindow(HWND page, std::u16string_view name) {
  m_hPage = page;
  m_sPageName.assign(name);
}

void CAccessibleBridge::Alert(CControlUI* control) {
  m_pAlert = control;
  NotifyControl(EVENT_SYSTEM_ALERT, control);
}

void CAccessibleBridge::ControlRemoved(CControlUI* control) {
  if (qv::layout::IsWithin(m_pAlert, control)) m_pAlert = nullptr;
}

HWND CAccessibleBridge::OwnPageWindow() const {
  CControlUI* host = m_pInput ? qv::layout::PageHost(m_pInput->GetRoot()) : nullptr;
  HWND h = host ? static_cast<HWND>(host->NativeWindow()) : nullptr;
  return h && IsWindow(h) ? h : nullptr;
}

void CAccessibleBridge::NotifyPage(DWORD event) {
  if (!m_pInput || !m_hPage || !IsWindow(m_hWnd)) return;
  NotifyWinEvent(event, m_hWnd, OBJID_CLIENT, LONG(qv::layout::AccessibleControls(m_pInput->GetRoot()).size() + 1));
}

std::vector<UiRect> CAccessibleBridge::ChildPlaces() const {
  std::vector<UiRect> places;
  if (!m_pInput) return places;
  for (CControlUI* c : qv::layout::AccessibleControls(m_pInput->GetRoot())) places.push_back(c->GetRect());
  return places;
}

void CAccessibleBridge::NotifyMoved(const std::vector<UiRect>& before) {
  // A window not shown yet (its first layout) is read afresh when it shows.
  if (!m_pInput || !IsWindow(m_hWnd) || !IsWindowVisible(m_hWnd)) return;
  const std::vector<CControlUI*> list = qv::layout::AccessibleControls(m_pInput->GetRoot());
  for (size_t i = 0; i < list.size(); ++i)
    if (i >= before.size() || before[i] != list[i]->GetRect())
      NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, m_hWnd, OBJID_CLIENT, LONG(i + 1));
}

bool CAccessibleBridge::OnGetObject(WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  // The object id is a 32-bit signed number in lParam.
  if (LONG(lParam) != OBJID_CLIENT || !m_pInput || !IsWindow(m_hWnd)) return false;
  const OleaccFunctions* f = Oleacc();
  if (!f) return false;
  if (!m_pObject) m_pObject = new (std::nothrow) CAccessibleWindow(this);
  if (!m_pObject) return false;
  lRes = f->lresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(m_pObject));
  return true;
}

UINT CAccessibleBridge::PressMessage() {
  // The system gives the same number for the same name throughout the session, so registering once
  // is enough. The result is 0 if registration fails.
  static const UINT message = RegisterWindowMessageW(L"qv.toolkit.accessible.press");
  return message;
}

bool CAccessibleBridge::TakesPresses() const {
  if (!m_pInput || !IsWindow(m_hWnd) || !IsWindowVisible(m_hWnd) || !IsWindowEnabled(m_hWnd)) return false;
  return !m_pressGate || m_pressGate();
}

UINT CAccessibleBridge::PageMessage() {
  static const UINT message = RegisterWindowMessageW(L"qv.toolkit.accessible.page");
  return message;
}

bool CAccessibleBridge::OnMessage(UINT uMsg, WPARAM wParam, LPARAM, LRESULT& lRes) {
  if (uMsg != 0 && uMsg == PageMessage()) {
    lRes = reinterpret_cast<LRESULT>(OwnPageWindow());
    return true;
  }
  if (uMsg == 0 || uMsg != PressMessage()) return false;
  // Asked again when the press comes: the window may have hidden or opened a box meanwhile.
  if (!TakesPresses()) return true;
  std::vector<CControlUI*> list = qv::layout::AccessibleControls(m_pInput->GetRoot());
  const size_t id = size_t(wParam);
  if (id < 1 || id > list.size()) return true;
  // The same path as a click: the button's "click" notification.
  CButtonUI* button = qv::layout::InterfaceOf<CButtonUI>(list[id - 1], u"Button");
  if (button && button->IsEnabled() && qv::layout::IsShown(button)) button->Activate();
  return true;
}

void CAccessibleBridge::NotifyControl(DWORD event, CControlUI* control) {
  if (!m_pInput || !IsWindow(m_hWnd)) return;
  const int id = qv::layout::AccessibleIdOf(m_pInput->GetRoot(), control);
  // Controls that are not listed are skipped: id 0 would announce the event for the window itself.
  // A client that receives the event asks about the control with this same id.
  if (id > 0) NotifyWinEvent(event, m_hWnd, OBJID_CLIENT, id);
}

}  // namespace qv::win
