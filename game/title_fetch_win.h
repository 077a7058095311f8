// The page-title fetcher thread of the game window: one HTTP GET of the game address through
// WinInet, the page's title (or "Quorvane") stored in g_strGameTitle, then WM_TITLE_READY.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <string>

namespace qv::game {

// The title shared between the fetcher threads (writers) and the user-interface thread
// (readers). Both objects are constructed before the entry runs (the string empty) and are
// never destroyed: a fetcher still waiting on the network when the process ends can store into
// them after the entry has returned. Hold g_csGameTitle for every access; readers use
// CopyGameTitle() and never hold the lock while calling into the toolkit or Windows.
extern std::wstring& g_strGameTitle;
extern CRITICAL_SECTION& g_csGameTitle;

// A copy of g_strGameTitle taken under g_csGameTitle.
std::wstring CopyGameTitle();
// Replaces g_strGameTitle under g_csGameTitle.
void StoreGameTitle(std::wstring title);

// Start parameter of TitleThreadProc, allocated with new by the starter and deleted by the thread.
struct TitleThreadParam {
  std::wstring url;  // the thread's own copy of the game address
  HWND hwnd;         // the game window to notify
};

// Fetches the title of param->url, stores "Quorvane" if the fetch failed, posts WM_TITLE_READY
// (0, 0) to param->hwnd and deletes param. Exit code 0.
DWORD WINAPI TitleThreadProc(LPVOID param);

// Starts TitleThreadProc with a copy of url and hwnd on a new thread and closes the thread's
// handle at once. False when the thread could not be created (nothing will be posted).
bool StartTitleThread(const std::wstring& url, HWND hwnd);

// Requests url with GET and stores the text between the first "<title>" and the next
// "</title>" of the response (at most kMaxTitleBytes of it, else the page has no title) into
// g_strGameTitle. An address holding a control character is never requested (a failure). In an
// https build (QV_URL_SCHEME) the request goes over TLS (INTERNET_FLAG_SECURE, port 443 unless
// the address names one), and a certificate WinInet refuses is a failure too. True
// when the request was made, whether or not a title was found; false after any failure (nothing
// stored then).
bool FetchPageTitle(const std::wstring& url);

// The address split of the request: see SplitUrl in game/title_fetch.h.
bool SplitUrl(const std::wstring& url, std::wstring& host, std::wstring& path);

// Converts zero-terminated UTF-8 to UTF-16. Invalid UTF-8 raises TitleFetchError.
std::wstring Utf8ToUnicode(const char* utf8);

// A failure of the fetch, carrying its message text; caught inside FetchPageTitle.
struct TitleFetchError {
  const wchar_t* message;
};

// The WinInet functions the fetch calls. WinInet is loaded from the system folder at first use,
// never through an import of the executable, so a wininet.dll planted beside the program (for
// example in a download folder) is never loaded.
struct WinInetFunctions {
  decltype(&::InternetOpenW) InternetOpenW;
  decltype(&::InternetConnectW) InternetConnectW;
  decltype(&::HttpOpenRequestW) HttpOpenRequestW;
  decltype(&::HttpSendRequestW) HttpSendRequestW;
  decltype(&::InternetReadFile) InternetReadFile;
  decltype(&::InternetCloseHandle) InternetCloseHandle;
};
// The system's WinInet, loaded once; null when it cannot be loaded.
const WinInetFunctions* SystemWinInet();
// The module handle of the loaded system WinInet (null before the first fetch or on failure).
HMODULE SystemWinInetModule();
// Tests replace the functions to watch the handles; null restores the system's.
void SetWinInetFunctionsForTest(const WinInetFunctions* functions);

}  // namespace qv::game
