// CActiveXUI: creation, siting and in-place activation of the hosted object, its rectangle and
// visibility, accelerator translation, and release.
#include "toolkit/activex/activex.h"

#include "toolkit/activex/site.h"
#include "toolkit/layout/values.h"
#include "toolkit/win/ui_manager.h"

// Offers keyboard messages of the window to the hosted object; registered with the window's
// manager while the object is active in place.
class CActiveXAccelerator final : public ITranslateAccelerator {
 public:
  // The pointer is not counted. The control deletes this translator in its own destructor, after
  // unregistering it, so the translator never outlives its owner.
  explicit CActiveXAccelerator(CActiveXUI* owner) : m_pOwner(owner) {}
  LRESULT TranslateAccelerator(MSG* pMsg) override { return m_pOwner->TranslateKeyboard(pMsg); }

 private:
  CActiveXUI* m_pOwner;
};

CActiveXUI::CActiveXUI() : m_clsid(CLSID_NULL) {}

CActiveXUI::~CActiveXUI() {
  ReleaseControl();
  // ReleaseControl has taken the translator out of the manager it was registered with, so it can
  // be deleted now; the other order would leave a deleted translator registered.
  delete m_pAccelerator;
}

std::u16string_view CActiveXUI::GetClass() const { return u"ActiveX"; }

void* CActiveXUI::GetInterface(std::u16string_view name) {
  if (name == u"ActiveX") return this;
  return CControlUI::GetInterface(name);
}

void CActiveXUI::SetAttribute(std::u16string_view name, std::u16string_view value) {
  using qv::layout::HostingAttribute;
  switch (static_cast<HostingAttribute>(qv::layout::FindHostingAttribute(name))) {
    case HostingAttribute::Clsid:
      SetClsidText(value);
      // A class given after delaycreate "false" is created at once as well.
      if (!m_bDelayCreate) CreateControl();
      return;
    case HostingAttribute::DelayCreate: SetDelayCreate(qv::layout::ParseBool(value)); return;
  }
  CControlUI::SetAttribute(name, value);
}

bool CActiveXUI::KnowsAttribute(std::u16string_view name) const {
  return qv::layout::FindHostingAttribute(name) >= 0 || CControlUI::KnowsAttribute(name);
}

bool CActiveXUI::SetClsidText(std::u16string_view text) {
  // Only the first 99 characters are read.
  wchar_t buf[100];
  // At most 99 characters are copied, which leaves buf[99] for the terminator. A 38-character
  // registry form followed by 5000 more characters is cut to the form plus 61 of them, and
  // CLSIDFromString refuses that.
  size_t n = text.size() < 99 ? text.size() : 99;
  for (size_t i = 0; i < n; ++i) buf[i] = wchar_t(text[i]);
  buf[n] = L'\0';
  CLSID clsid = CLSID_NULL;
  HRESULT hr = E_FAIL;
  if (n > 0 && buf[0] == L'{')
    hr = CLSIDFromString(buf, &clsid);
  else if (n > 0)
    hr = CLSIDFromProgID(buf, &clsid);
  // Empty text and a failed lookup both end as the all-zero class, the value on which
  // CreateControl gives up without trying.
  if (FAILED(hr)) clsid = CLSID_NULL;
  m_clsid = clsid;
  // The remembered failure belonged to the previous class; the new one gets an attempt of its own.
  m_bCreateFailed = false;
  return !IsEqualCLSID(m_clsid, CLSID_NULL);
}

void CActiveXUI::SetDelayCreate(bool delay) {
  m_bDelayCreate = delay;
  if (!delay) CreateControl();
}

void CActiveXUI::SetHost(IControlHost* host, CControlUI* parent) {
  // Read before the base class takes the new host, so that leaving a window can be told from never
  // having been in one.
  bool wasHosted = m_pHost != nullptr;
  CControlUI::SetHost(host, parent);
  // Leaving the window: the window (and with it the object's own window) is going away.
  if (wasHosted && !host) ReleaseControl();
}

void CActiveXUI::DoInit() {
  if (!m_bDelayCreate) CreateControl();
  ActivateIfReady();
}

void CActiveXUI::SetRect(const UiRect& rc) {
  CControlUI::SetRect(rc);
  // A hidden control gets no place in its parent's layout: it is not placed yet.
  if (!m_pUnknown && m_bDelayCreate && m_pHost && m_bVisible) CreateControl();
  ActivateIfReady();
  // For an object that is already sited ActivateIfReady returns at once, so this call is what
  // moves it.
  ApplyObjectRects();
}

void CActiveXUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
  ApplyVisibility();
}

bool CActiveXUI::CreateControl() {
  if (m_pUnknown) return true;
  // m_bCreateFailed stops a class that cannot be created from being tried again at every
  // placement; SetClsidText clears it.
  if (m_bReleasing || m_bCreateFailed || IsEqualCLSID(m_clsid, CLSID_NULL)) return false;
  qv::com::ComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(m_clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.PutVoid());
  if (FAILED(hr) || !unknown) {
    m_bCreateFailed = true;
    return false;
  }
  qv::com::ComPtr<IOleObject> ole;
  if (FAILED(unknown->QueryInterface(IID_IOleObject, ole.PutVoid())) || !ole) {
    m_bCreateFailed = true;
    return false;
  }
  m_pUnknown = std::move(unknown);
  m_pOleObject = std::move(ole);
  m_pSite.Reset(CreateSite());  // the site's first reference is the control's
  OnControlCreated();
  ActivateIfReady();
  // Asked again instead of returning true, because activation runs the object's code and the
  // object may have been released during it.
  return bool(m_pUnknown);
}

HRESULT CActiveXUI::GetControl(REFIID iid, void** ppv) const {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!m_pUnknown) return E_NOINTERFACE;
  return m_pUnknown->QueryInterface(iid, ppv);
}

HWND CActiveXUI::GetHostWindow() const {
  CPaintManagerUI* manager = CPaintManagerUI::FromHost(m_pHost);
  return manager ? manager->GetPaintWindow() : nullptr;
}

HWND CActiveXUI::GetControlWindow() const {
  HWND hwnd = nullptr;
  if (m_pInPlaceObject && FAILED(m_pInPlaceObject->GetWindow(&hwnd))) hwnd = nullptr;
  return hwnd;
}

CActiveXSite* CActiveXUI::CreateSite() { return new CActiveXSite(this); }

HRESULT CActiveXUI::QueryHostService(REFGUID service, REFIID iid, void** ppv) {
  (void)service, (void)iid;
  if (ppv) *ppv = nullptr;
  return E_NOINTERFACE;
}

void CActiveXUI::ActivateIfReady() {
  if (!m_pOleObject || !m_pSite || m_bSited || m_bActivating || m_bReleasing) return;
  HWND hwnd = GetHostWindow();
  if (!hwnd || !IsWindow(hwnd)) return;
  m_bActivating = true;
  // Both flags are set before the object is called: it may call back into the control, and a
  // nested ActivateIfReady must return at the guard above. ReleaseControl also reads m_bSited to
  // know whether a client site has to be taken back.
  m_bSited = true;
  m_pOleObject->SetClientSite(static_cast<IOleClientSite*>(m_pSite.Get()));
  if (!m_rcItem.IsEmpty()) {
    // The object's extent in HIMETRIC (0.01 mm) units.
    HDC hdc = GetDC(hwnd);
    int dpiX = hdc ? GetDeviceCaps(hdc, LOGPIXELSX) : 96;
    int dpiY = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 96;
    if (hdc) ReleaseDC(hwnd, hdc);
    // One inch is 2540 units, so 192 pixels at 96 dpi become 192 * 2540 / 96 = 5080. A resolution
    // of 0 is replaced by 96 to avoid dividing by zero.
    SIZEL extent{MulDiv(int(m_rcItem.Width()), 2540, dpiX ? dpiX : 96),
                 MulDiv(int(m_rcItem.Height()), 2540, dpiY ? dpiY : 96)};
    m_pOleObject->SetExtent(DVASPECT_CONTENT, &extent);
  }
  RECT rc{m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.bottom};
  m_pOleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(m_pSite.Get()), 0, hwnd, &rc);
  m_bActivating = false;
  // The control may have been released while DoVerb ran; the pointers used below would then be
  // null.
  if (m_bReleasing || !m_pOleObject) return;
  if (!m_pInPlaceObject) m_pUnknown->QueryInterface(IID_IOleInPlaceObject, m_pInPlaceObject.PutVoid());
  if (m_pInPlaceObject && !m_pManager) {
    // The manager is remembered because ReleaseControl can run after m_pHost was cleared (see
    // SetHost) and must still find the one that holds the translator.
    m_pManager = CPaintManagerUI::FromHost(m_pHost);
    if (!m_pAccelerator) m_pAccelerator = new CActiveXAccelerator(this);
    if (m_pManager) m_pManager->AddTranslateAccelerator(m_pAccelerator);
  }
  ApplyObjectRects();
  ApplyVisibility();
}

void CActiveXUI::ApplyObjectRects() {
  if (!m_pInPlaceObject || m_bReleasing) return;
  RECT rc{m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.bottom};
  m_pInPlaceObject->SetObjectRects(&rc, &rc);
}

void CActiveXUI::ApplyVisibility() {
  if (m_bReleasing) return;
  HWND hwnd = GetControlWindow();
  if (!hwnd) return;
  bool shown = (GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
  // The style bit is compared, not IsWindowVisible, which is also false when just a parent is
  // hidden. SW_SHOWNA shows the window without activating it.
  if (shown != m_bVisible) ShowWindow(hwnd, m_bVisible ? SW_SHOWNA : SW_HIDE);
}

LRESULT CActiveXUI::TranslateKeyboard(MSG* msg) {
  if (!msg || m_bReleasing || !m_pUnknown) return S_FALSE;
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return S_FALSE;
  // Alt+F4 belongs to the window's pre-message filter.
  if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4) return S_FALSE;
  HWND hwnd = GetControlWindow();
  // Keys count as the object's when they go to its window or to a descendant of it; keys for other
  // windows of the toolkit are not offered.
  if (!hwnd || (msg->hwnd != hwnd && !IsChild(hwnd, msg->hwnd))) return S_FALSE;
  qv::com::ComPtr<IOleInPlaceActiveObject> active;
  if (FAILED(m_pUnknown->QueryInterface(IID_IOleInPlaceActiveObject, active.PutVoid())) || !active) return S_FALSE;
  return active->TranslateAccelerator(msg) == S_OK ? S_OK : S_FALSE;
}

void CActiveXUI::ReleaseControl() {
  if (m_bReleasing) return;
  if (!m_pUnknown && !m_pSite) return;
  // The calls below run the object's code, which may lead back here; the flag makes that nested
  // call return, and also keeps activation, moves and keys away from a half-released object.
  m_bReleasing = true;
  if (m_pManager && m_pAccelerator) m_pManager->RemoveTranslateAccelerator(m_pAccelerator);
  m_pManager = nullptr;
  if (m_pUnknown) OnControlReleasing();
  if (m_pInPlaceObject) {
    m_pInPlaceObject->InPlaceDeactivate();
    m_pInPlaceObject.Reset();
  }
  m_bInPlaceActive = false;
  if (m_pOleObject) {
    if (m_bSited) m_pOleObject->SetClientSite(nullptr);
    m_pOleObject->Close(OLECLOSE_NOSAVE);
    m_pOleObject.Reset();
  }
  m_bSited = false;
  m_pUnknown.Reset();
  if (m_pSite) {
    // The object may keep references to the site beyond its own release, so the site is cut off
    // from the control before the control drops its reference.
    m_pSite->Detach();
    m_pSite.Reset();
  }
  m_bReleasing = false;
}
