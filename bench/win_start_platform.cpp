// Figure 1, second baseline: what the platform makes unavoidable for the login window and nothing
// of the launcher's own. It is linked from the launcher's libraries (the launcher's code is in
// the exe, never run), so it carries the same imports and pays the same loading; then OLE as the
// launcher initialises it, the common controls, a 996 x 681 layered window, the font object the
// login window draws its texts with (the default font: face "微软雅黑", the rest from
// DEFAULT_GUI_FONT, selected into the frame's DC), one WebBrowser control created and activated in
// place in an owned window, and one prefilled frame pushed. Writes the milliseconds from process
// creation to the return of that push, and to the entry of wWinMain, into the file named by its
// argument ("INVALID ..." when a step fails or the deadline passes).
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <string>

#include "app/launcher_win.h"
#include "bench/win_util.h"

namespace {

std::wstring g_resultPath;
void Report(const char* reason) { qv::bench::WriteTextFile(g_resultPath, std::string(reason) + "\n"); }

const CLSID kWebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};

// COM interfaces have no virtual destructor: a COM object is destroyed only by its own Release,
// never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The least a container offers for in-place activation: a client site and an in-place site
// without frame or document window.
class MinimalSite final : public IOleClientSite, public IOleInPlaceSite {
 public:
  explicit MinimalSite(HWND hwnd) : m_hwnd(hwnd) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
      *ppv = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite))
      *ppv = static_cast<IOleInPlaceSite*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override { return --m_refs; }  // lives on main's stack
  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** m) override {
    if (m) *m = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** c) override {
    if (c) *c = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
  // IOleWindow
  STDMETHODIMP GetWindow(HWND* h) override {
    if (!h) return E_POINTER;
    *h = m_hwnd;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip,
                                LPOLEINPLACEFRAMEINFO info) override {
    if (frame) *frame = nullptr;
    if (doc) *doc = nullptr;
    if (!pos || !clip) return E_POINTER;
    GetClientRect(m_hwnd, pos);
    *clip = *pos;
    if (info) {
      info->fMDIApp = FALSE;
      info->hwndFrame = m_hwnd;
      info->haccel = nullptr;
      info->cAccelEntries = 0;
    }
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

 private:
  HWND m_hwnd;
  ULONG m_refs = 1;
};

#pragma GCC diagnostic pop

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  const double entryMs = qv::bench::MsSinceProcessStart();
  const auto args = qv::bench::Arguments();
  if (args.size() > 1) g_resultPath = args[1];
  // Never true: keeps the launcher (and with it every import of the launcher) in the exe.
  if (args.size() > 100) return qv::app::RunLauncher(instance);
  qv::bench::StartDeadline(60, Report);
  if (FAILED(OleInitialize(nullptr))) return Report("INVALID: OleInitialize failed"), 1;
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  HWND hwnd = qv::bench::CreateBareLayeredWindow(instance, 100, 100, 996, 681);
  qv::bench::Bitmap b;
  if (!hwnd || !b.Create(996, 681, 0xff336699)) return Report("INVALID: the layered window failed"), 1;
  LOGFONTW lf = {};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  lstrcpynW(lf.lfFaceName, L"微软雅黑", LF_FACESIZE);
  lf.lfCharSet = DEFAULT_CHARSET;
  HFONT font = CreateFontIndirectW(&lf);
  if (!font) return Report("INVALID: CreateFontIndirectW failed"), 1;
  SelectObject(b.dc, font);
  SIZE extent;
  GetTextExtentPoint32W(b.dc, L"Quorvane", 8, &extent);  // the font is realised on its first use

  // The browser's window: owned by the layered window, 516 x 320 like the login pane.
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = L"QvBenchPane";
  RegisterClassExW(&wc);
  HWND pane =
      CreateWindowExW(0, L"QvBenchPane", L"pane", WS_POPUP, 390, 272, 516, 320, hwnd, nullptr, instance, nullptr);
  IOleObject* ole = nullptr;
  if (!pane ||
      FAILED(CoCreateInstance(kWebBrowser, nullptr, CLSCTX_ALL, IID_IOleObject, reinterpret_cast<void**>(&ole))) ||
      !ole)
    return Report("INVALID: the WebBrowser control could not be created"), 1;
  MinimalSite site(pane);
  ole->SetClientSite(&site);
  RECT rc{0, 0, 516, 320};
  if (FAILED(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, pane, &rc)))
    return Report("INVALID: the WebBrowser control was not activated in place"), 1;

  const BOOL ok = qv::bench::PushBitmap(hwnd, b, 996, 681);
  const double ms = qv::bench::MsSinceProcessStart();
  if (!ok) return Report("INVALID: the push failed"), 1;
  qv::bench::WriteTextFile(g_resultPath,
                           "ok\nframe " + std::to_string(ms) + "\nentry " + std::to_string(entryMs) + "\n");
  // The measurement ends with the push; the control's own shut-down is not part of it.
  TerminateProcess(GetCurrentProcess(), 0);
  return 0;
}
