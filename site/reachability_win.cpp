#include "site/reachability_win.h"

#include <wininet.h>

#include <new>
#include <string_view>

#include "site/address_text.h"
#include "site/inet_handle_win.h"
#include "site/retry_after.h"
#include "toolkit/base/boundary_guard_win.h"
#include "toolkit/base/com_ptr_win.h"
#include "toolkit/base/system_library_win.h"
#include "toolkit/base/wide.h"

namespace qv::site {

namespace {

// The WinInet functions of the check, loaded from the system folder at first use (never an
// import of the executable).
struct CheckWinInet {
  decltype(&::InternetOpenW) InternetOpenW = nullptr;
  decltype(&::InternetSetOptionW) InternetSetOptionW = nullptr;
  decltype(&::InternetCrackUrlW) InternetCrackUrlW = nullptr;
  decltype(&::InternetConnectW) InternetConnectW = nullptr;
  decltype(&::HttpOpenRequestW) HttpOpenRequestW = nullptr;
  decltype(&::HttpSendRequestW) HttpSendRequestW = nullptr;
  decltype(&::HttpQueryInfoW) HttpQueryInfoW = nullptr;
  decltype(&::InternetCloseHandle) InternetCloseHandle = nullptr;
  decltype(&::InternetSetStatusCallbackW) InternetSetStatusCallbackW = nullptr;
  bool ok = false;
};

template <typename F>
bool Resolve(HMODULE module, const char* name, F& out) {
  out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return out != nullptr;
}

// Loaded once and kept for the rest of the run.
const CheckWinInet* WinInet() {
  static const CheckWinInet* const loaded = [] {
    CheckWinInet* f = new (std::nothrow) CheckWinInet;
    if (!f) return static_cast<const CheckWinInet*>(nullptr);
    if (HMODULE m = qv::LoadSystemLibrary(L"wininet.dll"))
      f->ok =
          Resolve(m, "InternetOpenW", f->InternetOpenW) && Resolve(m, "InternetSetOptionW", f->InternetSetOptionW) &&
          Resolve(m, "InternetCrackUrlW", f->InternetCrackUrlW) &&
          Resolve(m, "InternetConnectW", f->InternetConnectW) && Resolve(m, "HttpOpenRequestW", f->HttpOpenRequestW) &&
          Resolve(m, "HttpSendRequestW", f->HttpSendRequestW) && Resolve(m, "HttpQueryInfoW", f->HttpQueryInfoW) &&
          Resolve(m, "InternetCloseHandle", f->InternetCloseHandle) &&
          Resolve(m, "InternetSetStatusCallbackW", f->InternetSetStatusCallbackW);
    return static_cast<const CheckWinInet*>(f);
  }();
  return loaded && loaded->ok ? loaded : nullptr;
}

// NotifyAddrChange (iphlpapi.dll, Windows 2000) and CancelIPChangeNotify (Windows Vista), loaded
// from the system folder; either may be missing.
struct AddrChangeFunctions {
  DWORD(WINAPI* NotifyAddrChange)(PHANDLE, LPOVERLAPPED) = nullptr;
  BOOL(WINAPI* CancelIPChangeNotify)(LPOVERLAPPED) = nullptr;
};

const AddrChangeFunctions& AddrChange() {
  static const AddrChangeFunctions functions = [] {
    AddrChangeFunctions f;
    if (HMODULE m = qv::LoadSystemLibrary(L"iphlpapi.dll")) {
      Resolve(m, "NotifyAddrChange", f.NotifyAddrChange);
      Resolve(m, "CancelIPChangeNotify", f.CancelIPChangeNotify);
    }
    return f;
  }();
  return functions;
}

std::int64_t UnixNow() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const ULONGLONG ticks = (ULONGLONG{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  return static_cast<std::int64_t>(ticks / 10000000ULL) - 11644473600LL;
}

class Lock {
 public:
  explicit Lock(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
  ~Lock() { LeaveCriticalSection(&m_cs); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  CRITICAL_SECTION& m_cs;
};

}  // namespace

// What the window's thread and the check's thread share; every field but the events under `lock`.
struct CReachabilityChecker::Shared {
  CRITICAL_SECTION lock;
  HANDLE stopEvent = nullptr;  // manual reset: the thread ends
  HANDLE wakeEvent = nullptr;  // auto reset: the due time changed
  HANDLE addrEvent = nullptr;  // manual reset: the network's addresses changed
  OVERLAPPED addrOverlapped = {};
  bool addrArmed = false;
  bool stop = false;
  bool hasDue = false;
  DWORD dueTick = 0;
  std::wstring url;
  HWND notify = nullptr;
  UINT message = 0;

  Shared() { InitializeCriticalSection(&lock); }
  ~Shared() {
    for (HANDLE h : {stopEvent, wakeEvent, addrEvent})
      if (h) CloseHandle(h);
    DeleteCriticalSection(&lock);
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;
};

namespace {

using Shared = CReachabilityChecker::Shared;

using CheckHandle = InetHandle<CheckWinInet>;

// The Retry-After of an answer, if it has a readable one.
std::optional<std::uint32_t> RetryAfterOf(const CheckWinInet& api, HINTERNET request) {
  wchar_t text[kMaxRetryAfterText + 1] = {};
  DWORD bytes = sizeof(text) - sizeof(wchar_t);
  if (!api.HttpQueryInfoW(request, HTTP_QUERY_RETRY_AFTER, text, &bytes, nullptr)) return std::nullopt;
  const std::size_t length = bytes / sizeof(wchar_t);
  if (length > kMaxRetryAfterText) return std::nullopt;
  std::string ascii;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] > 0x7F) return std::nullopt;
    ascii += static_cast<char>(text[i]);
  }
  const RetryAfter r = ParseRetryAfter(ascii, UnixNow());
  if (r.error != RetryAfterError::None) return std::nullopt;
  return r.seconds;
}

// One check's request as WinInet's worker sees it: the request runs asynchronously, so that the
// check's thread can leave it at once when the window goes (a blocking WinInet call cannot be
// aborted everywhere). Counted: the check's thread holds one reference, the request handle
// another until WinInet reports the handle closed, which can come after the thread has ended.
class AsyncCall {
 public:
  static AsyncCall* Create() {
    AsyncCall* call = new (std::nothrow) AsyncCall;
    if (call && !call->m_hDone) {
      delete call;
      call = nullptr;
    }
    return call;
  }
  void AddRef() { InterlockedIncrement(&m_nRefs); }
  void Release() {
    if (InterlockedDecrement(&m_nRefs) == 0) delete this;
  }
  HANDLE Done() const { return m_hDone; }
  bool Succeeded() const { return m_bSucceeded; }

  static void CALLBACK StatusCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
    AsyncCall* call = reinterpret_cast<AsyncCall*>(context);
    if (!call) return;
    if (status == INTERNET_STATUS_REQUEST_COMPLETE) {
      const INTERNET_ASYNC_RESULT* result = static_cast<const INTERNET_ASYNC_RESULT*>(info);
      call->m_bSucceeded = result && result->dwResult != 0;
      SetEvent(call->m_hDone);
    } else if (status == INTERNET_STATUS_HANDLE_CLOSING) {
      call->Release();  // the request handle's reference
    }
  }

 private:
  AsyncCall() : m_hDone(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~AsyncCall() {
    if (m_hDone) CloseHandle(m_hDone);
  }
  LONG m_nRefs = 1;
  HANDLE m_hDone;
  volatile bool m_bSucceeded = false;
};

// One HEAD request for the address; what it found. Left unanswered as soon as the stop event is set.
CheckResult CheckOnce(Shared& shared, const std::wstring& url) {
  CheckResult result;
  const CheckWinInet* api = WinInet();
  if (!api) return result;

  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof(parts);
  wchar_t host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
  parts.lpszHostName = host;
  parts.dwHostNameLength = INTERNET_MAX_HOST_NAME_LENGTH + 1;
  parts.dwUrlPathLength = 1;  // pointers into the address, not copies
  parts.dwExtraInfoLength = 1;
  if (!api->InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return result;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return result;
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  std::wstring object;
  if (parts.lpszUrlPath) object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (const std::size_t hash = object.find(L'#'); hash != std::wstring::npos) object.erase(hash);
  if (object.empty()) object = L"/";

  qv::com::ComPtr<AsyncCall> call(AsyncCall::Create());  // the check's own reference
  if (!call) return result;
  // Declared first, closed last: the request, then the connection, then the root.
  CheckHandle root(
      *api, api->InternetOpenW(kCheckUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC));
  if (!root.get()) return result;
  api->InternetSetStatusCallbackW(root.get(), &AsyncCall::StatusCallback);
  DWORD timeout = kCheckTimeoutMs;
  const DWORD timeouts[] = {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                            INTERNET_OPTION_RECEIVE_TIMEOUT};
  for (DWORD option : timeouts) api->InternetSetOptionW(root.get(), option, &timeout, sizeof(timeout));
  // Context 0: no callbacks for the connection, which is made synchronously.
  CheckHandle connection(
      *api, api->InternetConnectW(root.get(), host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection.get()) return result;
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                      INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTH |
                      INTERNET_FLAG_NO_AUTO_REDIRECT | (secure ? INTERNET_FLAG_SECURE : 0);
  call->AddRef();  // the request handle's, released when WinInet reports it closed
  CheckHandle request(*api, api->HttpOpenRequestW(connection.get(), L"HEAD", object.c_str(), nullptr, nullptr, nullptr,
                                                  flags, reinterpret_cast<DWORD_PTR>(call.Get())));
  if (!request.get()) {
    call->Release();
    return result;
  }
  for (DWORD option : timeouts) api->InternetSetOptionW(request.get(), option, &timeout, sizeof(timeout));

  bool sent = api->HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0) != FALSE;
  if (!sent && GetLastError() == ERROR_IO_PENDING) {
    HANDLE events[] = {shared.stopEvent, call->Done()};
    // Bounded even if WinInet never reports: the three time-outs and a margin.
    const DWORD woke = WaitForMultipleObjects(2, events, FALSE, 4 * kCheckTimeoutMs);
    if (woke != WAIT_OBJECT_0 + 1) return result;  // stopped, or no report in time
    sent = call->Succeeded();
  }
  if (!sent) return result;
  DWORD status = 0, size = sizeof(status);
  if (!api->HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
    return result;
  result.answered = true;
  result.httpStatus = status;
  if (status == kServiceUnavailable) result.retryAfterSeconds = RetryAfterOf(*api, request.get());
  return result;
}

void ArmAddrChange(Shared& shared) {
  const AddrChangeFunctions& f = AddrChange();
  shared.addrArmed = false;
  if (!f.NotifyAddrChange || !shared.addrEvent) return;
  ResetEvent(shared.addrEvent);
  shared.addrOverlapped = OVERLAPPED{};
  shared.addrOverlapped.hEvent = shared.addrEvent;
  HANDLE ignored = nullptr;
  shared.addrArmed = f.NotifyAddrChange(&ignored, &shared.addrOverlapped) == ERROR_IO_PENDING;
}

void DisarmAddrChange(Shared& shared) {
  // Without CancelIPChangeNotify (before Vista) the request goes when this thread ends.
  const AddrChangeFunctions& f = AddrChange();
  if (shared.addrArmed && f.CancelIPChangeNotify) f.CancelIPChangeNotify(&shared.addrOverlapped);
  shared.addrArmed = false;
}

DWORD CheckerWork(Shared& shared) {
  ArmAddrChange(shared);
  for (;;) {
    DWORD timeout = INFINITE;
    bool due = false;
    std::wstring url;
    HWND notify = nullptr;
    UINT message = 0;
    {
      Lock lock(shared.lock);
      if (shared.stop) break;
      if (shared.hasDue) {
        const LONG left = static_cast<LONG>(shared.dueTick - GetTickCount());
        if (left <= 0) {
          due = true;
          shared.hasDue = false;
          url = shared.url;
          notify = shared.notify;
          message = shared.message;
        } else {
          timeout = static_cast<DWORD>(left);
        }
      }
    }
    if (due) {
      const CheckResult r = CheckOnce(shared, url);
      Lock lock(shared.lock);
      if (shared.stop) break;
      const WPARAM status = r.answered ? r.httpStatus : 0;
      const LPARAM retry =
          r.retryAfterSeconds
              ? static_cast<LPARAM>(*r.retryAfterSeconds < 0x7FFFFFFEu ? *r.retryAfterSeconds + 1 : 0x7FFFFFFF)
              : 0;
      PostMessageW(notify, message, status, retry);
      continue;
    }
    HANDLE events[] = {shared.stopEvent, shared.wakeEvent, shared.addrEvent};
    const DWORD count = shared.addrArmed ? 3 : 2;
    const DWORD woke = WaitForMultipleObjects(count, events, FALSE, timeout);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) break;
    if (woke == WAIT_OBJECT_0 + 2) {
      // The network changed: a check that waits for its back-off is made now.
      ArmAddrChange(shared);
      Lock lock(shared.lock);
      if (shared.hasDue) shared.dueTick = GetTickCount();
    }
  }
  DisarmAddrChange(shared);
  return 0;
}

DWORD WINAPI CheckerThreadProc(LPVOID param) {
  return qv::boundary::GuardThread([param] { return CheckerWork(*static_cast<Shared*>(param)); });
}

}  // namespace

CReachabilityChecker::CReachabilityChecker() = default;

CReachabilityChecker::~CReachabilityChecker() { Stop(); }

bool CReachabilityChecker::CheckAfter(HWND notify, UINT message, const std::wstring& url, DWORD delayMs) {
  if (url.size() > kMaxCheckAddress || HasControlCharacter(qv::AsUtf16(url.c_str()))) return false;
  const std::u16string_view text(qv::AsUtf16(url.c_str()), url.size());
  auto startsWith = [&](std::u16string_view scheme) {
    if (text.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      const char16_t c = text[i] >= u'A' && text[i] <= u'Z' ? char16_t(text[i] + 32) : text[i];
      if (c != scheme[i]) return false;
    }
    return true;
  };
  if (!startsWith(u"http://") && !startsWith(u"https://")) return false;

  if (!m_pShared) {
    Shared* shared = new (std::nothrow) Shared;
    if (!shared) return false;
    shared->stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    shared->wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    shared->addrEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!shared->stopEvent || !shared->wakeEvent) {
      delete shared;
      return false;
    }
    m_pShared = shared;
  }
  {
    Lock lock(m_pShared->lock);
    try {
      m_pShared->url = url;
    } catch (const std::exception&) {
      return false;
    }
    m_pShared->notify = notify;
    m_pShared->message = message;
    m_pShared->hasDue = true;
    m_pShared->dueTick = GetTickCount() + delayMs;
  }
  SetEvent(m_pShared->wakeEvent);
  if (!m_hThread) {
    m_hThread = CreateThread(nullptr, 0, CheckerThreadProc, m_pShared, 0, nullptr);
    if (!m_hThread) {
      delete m_pShared;
      m_pShared = nullptr;
      return false;
    }
  }
  return true;
}

void CReachabilityChecker::Stop() {
  if (!m_pShared) return;
  {
    Lock lock(m_pShared->lock);
    m_pShared->stop = true;
  }
  // A check under way leaves its request at once (see CheckOnce); the thread then ends.
  SetEvent(m_pShared->stopEvent);
  if (m_hThread) {
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  delete m_pShared;
  m_pShared = nullptr;
}

CheckResult CReachabilityChecker::ResultOf(WPARAM wParam, LPARAM lParam) {
  CheckResult r;
  r.answered = wParam != 0;
  r.httpStatus = static_cast<std::uint32_t>(wParam);
  if (lParam > 0) r.retryAfterSeconds = static_cast<std::uint32_t>(lParam - 1);
  return r;
}

}  // namespace qv::site
