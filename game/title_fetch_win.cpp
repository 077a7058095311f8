#include "game/title_fetch_win.h"

#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "site/address_text.h"
#include "site/inet_handle_win.h"
#include "site/endpoints.h"
#include "site/messages.h"
#include "toolkit/base/utf8.h"
#include "toolkit/base/wide.h"
#include "game/title_fetch.h"
#include "toolkit/base/boundary_guard_win.h"
#include "toolkit/base/system_library_win.h"

namespace qv::game {

namespace {

// The title and its lock in storage whose destructor never runs: the union's destructor does
// nothing, so no exit-time handler releases the string or deletes the lock while a fetcher
// may still be running.
struct SharedTitle {
  CRITICAL_SECTION lock;
  std::wstring text;
  SharedTitle() { InitializeCriticalSection(&lock); }
};
union NeverDestroyedTitle {
  SharedTitle shared;
  NeverDestroyedTitle() : shared() {}
  ~NeverDestroyedTitle() {}
};
NeverDestroyedTitle g_sharedTitle;

class TitleLock {
 public:
  TitleLock() { EnterCriticalSection(&g_csGameTitle); }
  ~TitleLock() { LeaveCriticalSection(&g_csGameTitle); }
  TitleLock(const TitleLock&) = delete;
  TitleLock& operator=(const TitleLock&) = delete;
};

constexpr DWORD kChunkBytes = static_cast<DWORD>(kTitleChunkBytes);

const WinInetFunctions* g_testWinInet = nullptr;

HMODULE LoadSystemWinInet() { return qv::LoadSystemLibrary(L"wininet.dll"); }

template <typename F>
bool Resolve(HMODULE module, const char* name, F& out) {
  out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return out != nullptr;
}

struct LoadedWinInet {
  HMODULE module = nullptr;
  WinInetFunctions functions = {};
  bool ok = false;
  LoadedWinInet() {
    module = LoadSystemWinInet();
    if (!module) return;
    WinInetFunctions& f = functions;
    ok = Resolve(module, "InternetOpenW", f.InternetOpenW) && Resolve(module, "InternetConnectW", f.InternetConnectW) &&
         Resolve(module, "HttpOpenRequestW", f.HttpOpenRequestW) &&
         Resolve(module, "HttpSendRequestW", f.HttpSendRequestW) &&
         Resolve(module, "InternetReadFile", f.InternetReadFile) &&
         Resolve(module, "InternetCloseHandle", f.InternetCloseHandle);
  }
};

// Loaded once, on the first fetch, and kept for the rest of the run (never freed: a fetcher may
// be inside it when the process ends).
LoadedWinInet& WinInet() {
  static LoadedWinInet* const loaded = new LoadedWinInet;
  return *loaded;
}

using InetHandle = qv::site::InetHandle<WinInetFunctions>;

[[noreturn]] void Fail(const wchar_t* message) { throw TitleFetchError{message}; }

void FetchOrThrow(const std::wstring& url) {
  const WinInetFunctions* api = g_testWinInet ? g_testWinInet : SystemWinInet();
  if (!api) Fail(L"初始化HTTP接口失败");
  InetHandle root(*api, api->InternetOpenW(L"Http-connect", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!root.get()) Fail(L"初始化HTTP接口失败");

  // A control character anywhere in the address would reach the wire: CR LF in the host would end
  // the Referer line, in the path or query the request line, and start lines (or a whole second
  // request) of the address's choosing; NUL would cut the path short. Such an address is never
  // requested: the request counts as not sent.
  if (qv::site::HasControlCharacter(qv::ToUtf16(url))) Fail(L"发送HTTP请求失败");

  std::u16string host, path;
  SplitUrl(qv::ToUtf16(url), host, path);
  int port = SplitHostPort(host);
  // Over TLS without a port of its own the request goes to the HTTPS port, named outright.
  if (qv::site::kUrlSchemeIsSecure && port == 0) port = INTERNET_DEFAULT_HTTPS_PORT;

  // The port is handed over as WinInet's 16-bit port number.
  InetHandle connection(
      *api, api->InternetConnectW(root.get(), qv::AsWide(host.c_str()), static_cast<INTERNET_PORT>(port), nullptr,
                                  nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection.get()) Fail(L"连接HTTP服务器失败");

  // Over TLS, WinInet checks the server's certificate in the handshake (its name, its dates, a
  // chain to a trusted root, revocation where the system checks it) and fails the send on any
  // fault before a byte of the request goes out. No SECURITY_FLAG_IGNORE_* or
  // INTERNET_FLAG_IGNORE_CERT_* flag is ever set, and nothing asks InternetErrorDlg: a failed
  // check is a failed fetch, and the fallback title takes over. A redirect from https to http is
  // refused too (INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP is not set).
  const DWORD requestFlags = INTERNET_FLAG_RELOAD | (qv::site::kUrlSchemeIsSecure ? INTERNET_FLAG_SECURE : 0);
  InetHandle request(*api, api->HttpOpenRequestW(connection.get(), L"GET", qv::AsWide(path.c_str()), L"HTTP/1.1",
                                                 nullptr, nullptr, requestFlags, 0));
  if (!request.get()) Fail(L"初始化HTTP请求失败");

  const std::u16string headers = TitleRequestHeaders(host);
  if (!api->HttpSendRequestW(request.get(), qv::AsWide(headers.c_str()), static_cast<DWORD>(headers.size()), nullptr,
                             0))
    Fail(L"发送HTTP请求失败");

  // The title is searched for while the body arrives; reading stops at the first complete one, or
  // once the title would pass its bound (no title then).
  std::unique_ptr<char[]> chunk(new char[kChunkBytes + 1]);
  TitleScanner scan;
  for (;;) {
    DWORD read = 0;
    if (!api->InternetReadFile(request.get(), chunk.get(), kChunkBytes, &read) || read == 0) break;
    if (read > kChunkBytes) break;
    chunk[read] = '\0';
    scan.FeedChunk(chunk.get(), read);
    if (scan.Done()) break;
  }
  if (std::optional<std::string> title = scan.Title()) StoreGameTitle(Utf8ToUnicode(title->c_str()));
}

}  // namespace

std::wstring& g_strGameTitle = g_sharedTitle.shared.text;
CRITICAL_SECTION& g_csGameTitle = g_sharedTitle.shared.lock;

std::wstring CopyGameTitle() {
  TitleLock lock;
  return g_strGameTitle;
}

void StoreGameTitle(std::wstring title) {
  {
    TitleLock lock;
    g_strGameTitle.swap(title);
  }
  // The previous value is released here, outside the lock.
}

const WinInetFunctions* SystemWinInet() {
  LoadedWinInet& w = WinInet();
  return w.ok ? &w.functions : nullptr;
}

HMODULE SystemWinInetModule() { return WinInet().module; }

void SetWinInetFunctionsForTest(const WinInetFunctions* functions) { g_testWinInet = functions; }

bool SplitUrl(const std::wstring& url, std::wstring& host, std::wstring& path) {
  std::u16string h = qv::ToUtf16(host), p = qv::ToUtf16(path);
  const bool ok = SplitUrl(qv::ToUtf16(url), h, p);
  host = qv::ToWide(h);
  path = qv::ToWide(p);
  return ok;
}

std::wstring Utf8ToUnicode(const char* utf8) {
  // Strict: a title that is not valid UTF-8 is a failure of the fetch, never a text with
  // replacement characters.
  std::size_t invalidBytes = 0;
  const std::u16string text = qv::Utf8ToUtf16(std::string_view(utf8), &invalidBytes);
  if (invalidBytes != 0) Fail(L"Utf8ToUnicode出错：无效的UTF-8字符串。");
  return qv::ToWide(text);
}

bool FetchPageTitle(const std::wstring& url) {
  try {
    FetchOrThrow(url);
    return true;
  } catch (const TitleFetchError&) {
    return false;  // the message text is not shown or kept
  } catch (const std::exception&) {
    return false;  // out of memory and the like: the fetch simply failed
  }
}

namespace {
DWORD TitleThreadWork(LPVOID param) {
  std::unique_ptr<TitleThreadParam> start(static_cast<TitleThreadParam*>(param));
  if (!start) return 0;
  if (!FetchPageTitle(start->url)) {
    try {
      StoreGameTitle(L"Quorvane");
    } catch (const std::exception&) {
      // Out of memory: the title stays as it was; the window is still told.
    }
  }
  PostMessageW(start->hwnd, WM_TITLE_READY, 0, 0);
  return 0;
}

}  // namespace

// No exception leaves the thread: it would end the process.
DWORD WINAPI TitleThreadProc(LPVOID param) {
  return qv::boundary::GuardThread([param] { return TitleThreadWork(param); });
}

bool StartTitleThread(const std::wstring& url, HWND hwnd) {
  TitleThreadParam* param = new (std::nothrow) TitleThreadParam{std::wstring(), hwnd};
  if (!param) return false;
  try {
    param->url = url;
  } catch (const std::exception&) {
    delete param;
    return false;
  }
  HANDLE thread = CreateThread(nullptr, 0, TitleThreadProc, param, 0, nullptr);
  if (!thread) {
    delete param;
    return false;
  }
  CloseHandle(thread);
  return true;
}

}  // namespace qv::game
