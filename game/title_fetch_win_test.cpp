// The page-title fetcher against the loopback test server: the request as the server receives
// it, the title found in served bodies, the fallback title, the handle order, the message.
#include "game/title_fetch_win.h"

#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "site/messages.h"
#include "toolkit/base/wide.h"
#include "testing/testsupport/test_server_win.h"
#include "testing/testsupport/wine_differs.h"
#include "testing/testsupport/win_test_util.h"

using namespace qv::game;

namespace {

// Each target scripted in this file starts with this prefix, so the single reset in SetUp covers
// them all; tests add a subfolder of their own to count just their own requests.
const std::string kPrefix = "/t/title/";

// Maps one byte to one UTF-16 unit and decodes nothing. Going through unsigned char keeps 0xFF at
// 0x00FF; a signed char would widen to 0xFFFF. Zero bytes are kept, which the NUL rows of the
// control-character test depend on.
std::wstring Widen(const std::string& s) {
  std::wstring out;
  for (unsigned char c : s) out += static_cast<wchar_t>(c);
  return out;
}

// Lossy on purpose of comparison: a unit of 0x80 or more becomes '?', so a title with such text
// fails against the expected ASCII string and still prints readably.
std::string Narrow(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Lets a body with quotes, zero bytes or broken UTF-8 travel inside a quoted script field. Three
// bytes form a 24-bit number that is cut into four 6-bit indexes: "Man" is 0x4D616E, giving 19,
// 22, 5, 46, which is "TWFu".
std::string Base64(const std::string& in) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for an input shorter than two
  // bytes.
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                       static_cast<unsigned char>(in[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes can be left over; a length divisible by three matches neither branch and gets
  // no padding. One byte gives two digits and "==", so "M" becomes "TQ=="; two bytes give three
  // digits and "=", so "Ma" becomes "TWE=".
  if (i + 1 == in.size()) {
    const unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// The target goes in without any escaping, so control characters and percent sequences reach
// FetchPageTitle exactly as a test wrote them.
std::wstring UrlFor(const std::string& target) { return Widen("http://" + qv::test::TestServerHost() + target); }

// Serves body (any bytes) at target with extra script fields.
void Serve(const std::string& target, const std::string& body, const std::string& extra = "") {
  // The extra fields are appended as they stand after a comma, so callers must pass them already
  // quoted and formatted, for example "\"status\": 404".
  std::string fields = "\"body_b64\": \"" + Base64(body) + "\"";
  if (!extra.empty()) fields += ", " + extra;
  // A fatal assertion in a helper returns from the helper alone: the calling test is marked failed
  // but runs on.
  ASSERT_TRUE(qv::test::ScriptResponse(target, fields));
}

// No served page has this title, so finding it afterwards means that nothing was stored. An empty
// string could not show that, since an empty title is a valid result.
const wchar_t kMarker[] = L"(title before the fetch)";

class GameTitleFetch : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qv::test::ResetServer(kPrefix));
    // The title is one object for the whole process and outlives each test, so a title left by an
    // earlier test would otherwise be taken for this one's result.
    StoreGameTitle(kMarker);
  }
};

// ---- Recording WinInet: forwards to the system's and notes every call. ----

struct Calls {
  // An open is noted just when it returned a handle, while a send is noted even if it fails and a
  // close whenever it is called. The lists therefore show exactly which handles existed and in
  // which order they went.
  std::vector<std::string> events;  // "open root", "close root", ...
  // Sizes of the successful reads, including the closing 0 at the end of the body. The fake read
  // also uses this list to tell its first call from later ones.
  std::vector<DWORD> reads;
  std::wstring host, path, headers;
  DWORD header_length = 0;
  INTERNET_PORT port = 0;
  DWORD flags = 0;
  HINTERNET root = nullptr, connection = nullptr, request = nullptr;
  int fail_at = 0;  // fake mode: 1 open, 2 connect, 3 open request, 4 send, 5 read; 0 forwards
};
Calls g_calls;
// Taken from SystemWinInet(), which ignores the test override, so it is the real table even while
// the recorders are installed and forwarding cannot loop back into them.
const WinInetFunctions* g_real = nullptr;
// Just the addresses matter: three distinct non-null values that stand in for handles. They must
// never reach WinInet, which is why RecClose forwards in forwarding mode alone.
char g_fakeHandles[3];

const char* Name(HINTERNET h) {
  if (h == g_calls.root) return "root";
  if (h == g_calls.connection) return "connection";
  if (h == g_calls.request) return "request";
  return "unknown";
}

HINTERNET WINAPI RecOpen(LPCWSTR agent, DWORD access, LPCWSTR proxy, LPCWSTR bypass, DWORD flags) {
  // The recorders return values, so they use EXPECT_*: the ASSERT_* forms contain a plain return
  // and compile in void functions only.
  EXPECT_STREQ(agent, L"Http-connect");
  EXPECT_EQ(access, static_cast<DWORD>(INTERNET_OPEN_TYPE_PRECONFIG));
  EXPECT_EQ(proxy, nullptr);
  EXPECT_EQ(bypass, nullptr);
  EXPECT_EQ(flags, 0u);
  // Each open step chooses the same way: 0 forwards, its own number fails, any other number hands
  // out a fake. With fail_at 3, root and connection are fakes and the request handle is null.
  HINTERNET h = g_calls.fail_at == 0   ? g_real->InternetOpenW(agent, access, proxy, bypass, flags)
                : g_calls.fail_at == 1 ? nullptr
                                       : &g_fakeHandles[0];
  if (h) g_calls.events.push_back("open root");
  g_calls.root = h;
  return h;
}

HINTERNET WINAPI RecConnect(HINTERNET root, LPCWSTR host, INTERNET_PORT port, LPCWSTR user, LPCWSTR pass, DWORD service,
                            DWORD flags, DWORD_PTR context) {
  EXPECT_EQ(root, g_calls.root);
  EXPECT_EQ(user, nullptr);
  EXPECT_EQ(pass, nullptr);
  EXPECT_EQ(service, static_cast<DWORD>(INTERNET_SERVICE_HTTP));
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(context, 0u);
  // Copied, not kept as a pointer: the caller's string is a local of FetchOrThrow and is gone when
  // the test looks at it.
  g_calls.host = host;
  g_calls.port = port;
  HINTERNET h = g_calls.fail_at == 0   ? g_real->InternetConnectW(root, host, port, user, pass, service, flags, context)
                : g_calls.fail_at == 2 ? nullptr
                                       : &g_fakeHandles[1];
  if (h) g_calls.events.push_back("open connection");
  g_calls.connection = h;
  return h;
}

HINTERNET WINAPI RecOpenRequest(HINTERNET connection, LPCWSTR verb, LPCWSTR object, LPCWSTR version, LPCWSTR referrer,
                                LPCWSTR* accept, DWORD flags, DWORD_PTR context) {
  EXPECT_EQ(connection, g_calls.connection);
  EXPECT_STREQ(verb, L"GET");
  EXPECT_STREQ(version, L"HTTP/1.1");
  EXPECT_EQ(referrer, nullptr);
  EXPECT_EQ(accept, nullptr);
  EXPECT_EQ(context, 0u);
  g_calls.path = object;
  g_calls.flags = flags;
  HINTERNET h = g_calls.fail_at == 0
                    ? g_real->HttpOpenRequestW(connection, verb, object, version, referrer, accept, flags, context)
                : g_calls.fail_at == 3 ? nullptr
                                       : &g_fakeHandles[2];
  if (h) g_calls.events.push_back("open request");
  g_calls.request = h;
  return h;
}

BOOL WINAPI RecSend(HINTERNET request, LPCWSTR headers, DWORD length, LPVOID optional, DWORD optional_length) {
  EXPECT_EQ(request, g_calls.request);
  EXPECT_EQ(optional, nullptr);
  EXPECT_EQ(optional_length, 0u);
  g_calls.headers = headers;
  // Kept apart from the text so that a test can tell a length in characters from one in bytes.
  g_calls.header_length = length;
  g_calls.events.push_back("send");
  if (g_calls.fail_at == 0) return g_real->HttpSendRequestW(request, headers, length, optional, optional_length);
  return g_calls.fail_at == 4 ? FALSE : TRUE;
}

BOOL WINAPI RecRead(HINTERNET request, LPVOID buffer, DWORD size, LPDWORD read) {
  EXPECT_EQ(request, g_calls.request);
  // The reader's buffer is one byte longer than this, which leaves room for the zero it writes
  // behind a full chunk.
  EXPECT_EQ(size, 10240u);
  if (g_calls.fail_at == 0) {
    const BOOL ok = g_real->InternetReadFile(request, buffer, size, read);
    if (ok) g_calls.reads.push_back(*read);
    return ok;
  }
  // Fake: one chunk with a title candidate, then FALSE (a broken connection).
  if (g_calls.reads.empty()) {
    static const char kPart[] = "<title>Cut";
    // Copies the 10 characters without the terminating zero, as a network read would deliver them.
    memcpy(buffer, kPart, sizeof kPart - 1);
    *read = sizeof kPart - 1;
    // Makes the list non-empty, so the next call takes the failing branch below.
    g_calls.reads.push_back(*read);
    return TRUE;
  }
  *read = 0;
  // A failed read ends the loop in FetchOrThrow without raising an error. The scanner is then
  // asked for what it has, and "<title>Cut" has no closing tag, so the fetch succeeds and stores
  // nothing.
  return FALSE;
}

BOOL WINAPI RecClose(HINTERNET h) {
  g_calls.events.push_back(std::string("close ") + Name(h));
  if (g_calls.fail_at == 0) return g_real->InternetCloseHandle(h);
  return TRUE;
}

// Filled by position, so the order must follow the members of WinInetFunctions.
const WinInetFunctions kRecording = {RecOpen, RecConnect, RecOpenRequest, RecSend, RecRead, RecClose};

class GameTitleHandles : public GameTitleFetch {
 protected:
  void SetUp() override {
    GameTitleFetch::SetUp();
    g_real = SystemWinInet();
    // Checked before the recorders are installed, since they call through g_real without a null
    // test.
    ASSERT_NE(g_real, nullptr);
    // Also sets fail_at back to 0, so a test starts in forwarding mode unless it chooses a step to
    // fail.
    g_calls = Calls();
    SetWinInetFunctionsForTest(&kRecording);
  }
  // The override is a global pointer. Left in place, it would send the fetches of later tests
  // through the recorders too. TearDown runs even when an assertion in SetUp failed.
  void TearDown() override { SetWinInetFunctionsForTest(nullptr); }
};

// ---- The request as the server receives it. ----

TEST_F(GameTitleFetch, RequestAsTheServerReceivesIt) {
  // The "%20" must arrive as written: the comparison below fails if the path is decoded or escaped
  // a second time.
  const std::string target = kPrefix + "request/page.php?sid=12&name=a%20b";
  Serve(target, "<title>Hello</title>");
  ASSERT_TRUE(FetchPageTitle(UrlFor(target)));
  EXPECT_EQ(Narrow(CopyGameTitle()), "Hello");
  const std::vector<qv::test::RecordedRequest> got = qv::test::RecordedRequests(kPrefix + "request/");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "GET");
  EXPECT_EQ(got[0].target, target);
  // The whole request is compared, so header order counts. Host and User-Agent are added by
  // WinInet, the latter from the agent name given to InternetOpenW; the rest is the block passed
  // with the send. Host carries the port, Referer does not.
  EXPECT_EQ(got[0].raw, "GET " + target + " HTTP/1.1\r\nHost: " + qv::test::TestServerHost() +
                            "\r\nUser-Agent: Http-connect\r\nReferer: 127.0.0.1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\nAccept: */*\r\n"
                            "Connection: Keep-Alive\r\n\r\n");
}

TEST_F(GameTitleHandles, ArgumentsAndHandleOrderOfASuccessfulFetch) {
  const std::string target = kPrefix + "handles/ok?x=1";
  Serve(target, "<title>Order</title>");
  ASSERT_TRUE(FetchPageTitle(UrlFor(target)));
  EXPECT_EQ(Narrow(CopyGameTitle()), "Order");
  EXPECT_EQ(Narrow(g_calls.host), "127.0.0.1");
  EXPECT_EQ(g_calls.port, qv::test::TestServerPort());
  EXPECT_EQ(Narrow(g_calls.path), target);
  EXPECT_EQ(g_calls.flags, static_cast<DWORD>(INTERNET_FLAG_RELOAD));
  const std::string block =
      "Referer: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nAccept: */*\r\n"
      "Connection: Keep-Alive\r\n\r\n";
  EXPECT_EQ(Narrow(g_calls.headers), block);
  // The block is ASCII, so its size in bytes here equals the number of wide characters; a length
  // in bytes of the wide text would be twice that.
  EXPECT_EQ(g_calls.header_length, block.size()) << "the length counts characters";
  // The closes mirror the opens because the three InetHandle locals are destroyed in reverse order
  // of declaration.
  const std::vector<std::string> expected = {"open root",     "open connection",  "open request", "send",
                                             "close request", "close connection", "close root"};
  EXPECT_EQ(g_calls.events, expected);
}

TEST_F(GameTitleHandles, AddressWithoutPortAsksForTheDefaultPort) {
  g_calls.fail_at = 4;  // fake handles: nothing reaches port 80 of this machine
  EXPECT_FALSE(FetchPageTitle(L"http://res.example.com"));
  EXPECT_EQ(Narrow(g_calls.host), "res.example.com");
  EXPECT_EQ(g_calls.port, 0) << "0 asks WinInet for the default HTTP port";
  EXPECT_EQ(Narrow(g_calls.path), "");
  // 27 characters are "Referer: " (9), the host (15), CR LF (2) and the first letter of
  // Content-Type, which shows that nothing follows the host on its line.
  EXPECT_EQ(Narrow(g_calls.headers).substr(0, 27), "Referer: res.example.com\r\nC");
}

TEST_F(GameTitleHandles, EveryFailurePathClosesWhatItOpenedChildFirst) {
  struct Row {
    const char* label;
    int fail_at;
    bool result;
    std::vector<std::string> events;
  } rows[] = {
      {"root handle fails", 1, false, {}},
      {"connection fails", 2, false, {"open root", "close root"}},
      {"request fails", 3, false, {"open root", "open connection", "close connection", "close root"}},
      {"send fails",
       4,
       false,
       {"open root", "open connection", "open request", "send", "close request", "close connection", "close root"}},
      {"read breaks off: what was read is used",
       5,
       true,
       {"open root", "open connection", "open request", "send", "close request", "close connection", "close root"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    // The reset must come before fail_at is set, because a fresh Calls has fail_at 0 and would
    // forward to the real WinInet.
    g_calls = Calls();
    g_calls.fail_at = r.fail_at;
    StoreGameTitle(kMarker);
    EXPECT_EQ(FetchPageTitle(L"http://res.example.com:81/p"), r.result);
    EXPECT_EQ(g_calls.events, r.events);
    // Holds for the row that succeeds as well: its body breaks off inside the title, so there is
    // no complete title to store.
    EXPECT_EQ(CopyGameTitle(), kMarker) << "nothing stored";
  }
}

TEST_F(GameTitleHandles, HostWithControlCharactersIsNeverConnected) {
  const std::string target = kPrefix + "crlf/page";
  for (const char* bad :
       {"127.0.0.1\r\nX-Injected: yes\r\nY", "127.0.0.1\nX-Injected", "127.0.0.1\t", "127.0.0.1\x7f"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(bad)));
    g_calls = Calls();
    // The real port of the test server is used and the recorders forward, so a request that
    // slipped through would show up in the server's record checked at the end.
    const std::wstring url =
        Widen(std::string("http://") + bad + ":" + std::to_string(qv::test::TestServerPort()) + target);
    EXPECT_FALSE(FetchPageTitle(url));
    // The root handle appears because the address is checked after InternetOpenW and before
    // InternetConnectW.
    const std::vector<std::string> expected = {"open root", "close root"};
    EXPECT_EQ(g_calls.events, expected);
  }
  EXPECT_TRUE(qv::test::RecordedRequests(kPrefix + "crlf/").empty());
}

// ---- Bodies served by the server. ----

TEST_F(GameTitleFetch, TitleOfServedBodies) {
  // 2 + 1 + 10237 bytes fill the first 10240-byte read exactly, so the title starts with the
  // second one. The row expects a zero byte to hide the rest of its own chunk and no more.
  const std::string zero_then_title_next_chunk =
      "ab" + std::string(1, '\0') + std::string(10240 - 3, 'z') + "<title>Next</title>";
  // The result and the title are separate: a page without a title is still a successful fetch,
  // while bad UTF-8 fails before anything is stored. In the "Seam" row 10236 bytes leave room for
  // "<tit" in the first read, and "le>" opens the second.
  struct Row {
    const char* label;
    std::string body;
    std::string extra;
    bool ok;
    std::optional<std::wstring> title;  // nullopt: left as it was
  } rows[] = {
      {"no title", "<html><head></head><body>x</body></html>", "", true, std::nullopt},
      {"empty title", "<title></title>", "", true, L""},
      {"upper-case tags", "<TITLE>Big</TITLE>", "", true, std::nullopt},
      {"opening tag without closing", "<html><title>Open", "", true, std::nullopt},
      {"two titles", "<title>One</title><title>Two</title>", "", true, L"One"},
      {"closing before opening", "</title>x<title>Real</title>", "", true, L"Real"},
      {"zero byte in the first chunk hides the title", std::string("ab\0c<title>Hidden</title>", 25), "", true,
       std::nullopt},
      {"zero byte in the first chunk, title in the second", zero_then_title_next_chunk, "", true, L"Next"},
      {"title split across the server's writes",
       "<html><tit"
       "le>Spl"
       "it</ti"
       "tle>",
       "\"chunk\": 4", true, L"Split"},
      {"title across the 10240-byte reads", std::string(10236, 'a') + "<title>Seam</title>", "", true, L"Seam"},
      {"UTF-8 title", "<title>\xe6\xb8\xb8\xe6\x88\x8f Quorvane</title>", "", true, L"\u6e38\u620f Quorvane"},
      {"invalid UTF-8 fails", "<title>\xff\xfe bad</title>", "", false, std::nullopt},
      {"truncated UTF-8 fails", "<title>\xe6\xb8</title>", "", false, std::nullopt},
      {"200-character title", "<title>" + std::string(200, 'Q') + "</title>", "", true, std::wstring(200, L'Q')},
      {"white space and entities kept", "<title> A &amp;\r\n</title>", "", true, L" A &amp;\r\n"},
      {"error status is searched too", "<title>Not Found</title>", "\"status\": 404", true, L"Not Found"},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    const std::string target = kPrefix + "body/" + std::to_string(n++);
    Serve(target, r.body, r.extra);
    StoreGameTitle(kMarker);
    EXPECT_EQ(FetchPageTitle(UrlFor(target)), r.ok);
    // A row without a title expects the marker, which keeps it distinct from the row that expects
    // a stored empty title.
    EXPECT_EQ(CopyGameTitle(), r.title.value_or(kMarker));
  }
}

TEST_F(GameTitleHandles, WinInetHandsOverFullChunks) {
  // The zero-byte rows above count on reads of 10240 bytes while data keeps coming.
  const std::string target = kPrefix + "chunks/a";
  Serve(target, std::string(30000, 'c'));
  ASSERT_TRUE(FetchPageTitle(UrlFor(target)));
  // 10240 + 10240 + 9520 = 30000; the last read succeeds with 0 bytes, which is how the loop
  // learns that the body is over.
  const std::vector<DWORD> expected = {10240, 10240, 9520, 0};
  EXPECT_EQ(g_calls.reads, expected);
}

TEST_F(GameTitleHandles, ReadingStopsAtTheFirstTitle) {
  const std::string target = kPrefix + "early/a";
  // About 20 MB, the title in the first kilobyte. Reading stops after the first chunk; Wine's
  // InternetCloseHandle then still drains what the server keeps sending (about 1 s per 10 MB
  // over loopback) to keep the connection for reuse.
  Serve(target, "<title>Early</title>" + std::string(1000, 'e'), "\"repeat\": 20000");
  // The time is printed and not asserted. Unsigned subtraction stays right even if the tick
  // counter wraps in between.
  const DWORD start = GetTickCount();
  ASSERT_TRUE(FetchPageTitle(UrlFor(target)));
  std::printf("[ bench    ] stop-early fetch of a 20 MB page: %lu ms\n", GetTickCount() - start);
  EXPECT_EQ(Narrow(CopyGameTitle()), "Early");
  EXPECT_EQ(g_calls.reads.size(), 1u) << "one chunk holds the title";
}

TEST_F(GameTitleFetch, HugePageWithTheTitleNearTheEndStaysSmall) {
  const std::string target = kPrefix + "huge/a";
  // 307200 repeats of 1024 bytes make 300 MB; the title comes in the suffix, so the whole body has
  // to be read to find it.
  const int kRepeat = 300 * 1024;  // 300 MB of 1 KB blocks
  Serve(target, std::string(1023, 'h') + "\n",
        "\"repeat\": " + std::to_string(kRepeat) + ", \"suffix\": \"<title>End of a big page</title></html>\"");
  // The peak counters cover the life of the process and never fall, so the check below compares
  // the peak with its own earlier value and not with the current usage.
  PROCESS_MEMORY_COUNTERS_EX before = {}, after = {};
  before.cb = after.cb = sizeof before;
  ASSERT_TRUE(
      GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&before), sizeof before));
  const DWORD start = GetTickCount();
  ASSERT_TRUE(FetchPageTitle(UrlFor(target)));
  const DWORD ms = GetTickCount() - start;
  ASSERT_TRUE(
      GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&after), sizeof after));
  EXPECT_EQ(Narrow(CopyGameTitle()), "End of a big page");
  const double mb = 1024.0 * 1024.0;
  std::printf(
      "[ bench    ] 300 MB page: %lu ms; PrivateUsage %.1f -> %.1f MB, PagefileUsage %.1f -> %.1f MB, "
      "peak PagefileUsage %.1f -> %.1f MB\n",
      ms, before.PrivateUsage / mb, after.PrivateUsage / mb, before.PagefileUsage / mb, after.PagefileUsage / mb,
      before.PeakPagefileUsage / mb, after.PeakPagefileUsage / mb);
  // Reading everything first would need more than 300 MB.
  EXPECT_LT(after.PeakPagefileUsage, before.PeakPagefileUsage + 32 * 1024 * 1024)
      << "peak before " << before.PeakPagefileUsage << ", after " << after.PeakPagefileUsage;
}

// ---- No answer at all. ----

TEST_F(GameTitleFetch, ServerClosingOrNothingListeningGivesTheFallback) {
  const std::string target = kPrefix + "closed/a";
  ASSERT_TRUE(qv::test::ScriptResponse(target, "\"close\": true"));
  // WinInet fails the send when the server drops the connection without an answer; no title is
  // stored by the fetch.
  const bool sent = FetchPageTitle(UrlFor(target));
  {
    QV_EXPECT_WINE_DIFFERS("WinInet takes a connection closed without an answer as an empty response");
    EXPECT_FALSE(sent) << "the send failed";
  }
  // Holds with either outcome above: a failed send stores nothing, and an empty response has no
  // title.
  EXPECT_EQ(CopyGameTitle(), kMarker);

  // A port that was free a moment ago.
  WSADATA wsa;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in addr is still 0, so the system picks a free one, and getsockname reads back which.
  // The socket never listens and is closed before the fetch, so the connection finds nobody there.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  int len = sizeof addr;
  ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int free_port = ntohs(addr.sin_port);
  closesocket(s);
  EXPECT_FALSE(FetchPageTitle(Widen("http://127.0.0.1:" + std::to_string(free_port) + "/t/title/none")));
  EXPECT_EQ(CopyGameTitle(), kMarker) << "FetchPageTitle itself stores nothing on failure";
}

// ---- The thread: store, then post. ----

std::vector<std::wstring> g_titlesAtMessage;

// Posted messages are handled on the thread that created the window, here the test's own while it
// pumps, so g_titlesAtMessage needs no lock.
LRESULT CALLBACK TitleProbeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TITLE_READY) {
    EXPECT_EQ(wp, 0u);
    EXPECT_EQ(lp, 0);
    // Copied on arrival and not after the wait, which proves that the title was already stored
    // when the message was posted.
    g_titlesAtMessage.push_back(CopyGameTitle());
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND MakeProbeWindow() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = TitleProbeProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvTitleProbe";
  // The result is not checked: on a second call in the same process the class already exists,
  // registration fails, and the window is created from the earlier class.
  RegisterClassW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

TEST_F(GameTitleFetch, ThreadStoresThenPostsToTheWindow) {
  HWND probe = MakeProbeWindow();
  ASSERT_NE(probe, nullptr);
  // The bytes C0 AF are an overlong form that strict UTF-8 rejects, so the last row reaches the
  // thread's failure branch although the server answered normally.
  struct Row {
    const char* label;
    std::string target;
    std::string body;
    std::wstring expected;
  } rows[] = {
      {"title found", kPrefix + "thread/ok", "<title>From the thread</title>", L"From the thread"},
      {"no title: left as it was", kPrefix + "thread/none", "<p>none</p>", kMarker},
      {"failure: the fallback", kPrefix + "thread/bad", "<title>\xc0\xaf</title>", L"Quorvane"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    Serve(r.target, r.body);
    StoreGameTitle(kMarker);
    g_titlesAtMessage.clear();
    ASSERT_TRUE(StartTitleThread(UrlFor(r.target), probe));
    EXPECT_TRUE(qv::test::PumpUntil([] { return !g_titlesAtMessage.empty(); }, 10000));
    // Handles whatever else is queued, so that a second message for the same fetch would be
    // counted by the next check.
    qv::test::PumpQueued();
    ASSERT_EQ(g_titlesAtMessage.size(), 1u) << "one message per fetch";
    EXPECT_EQ(g_titlesAtMessage[0], r.expected);
  }
  // Nothing listening at a host that does not resolve: the fallback.
  StoreGameTitle(kMarker);
  g_titlesAtMessage.clear();
  // The CR LF makes the fetch fail before it connects, so the fallback comes without any network
  // traffic.
  ASSERT_TRUE(StartTitleThread(L"http://127.0.0.1\r\nX-Injected: yes/t/title/thread/crlf", probe));
  EXPECT_TRUE(qv::test::PumpUntil([] { return !g_titlesAtMessage.empty(); }, 10000));
  ASSERT_EQ(g_titlesAtMessage.size(), 1u);
  EXPECT_EQ(g_titlesAtMessage[0], L"Quorvane");
  DestroyWindow(probe);
}

// ---- Addresses with control characters are never requested. ----

TEST_F(GameTitleFetch, AddressWithControlCharactersIsNeverRequested) {
  const std::string at = kPrefix + "ctl/";
  // The smuggled second request would land under the same prefix.
  const std::string second = " HTTP/1.1\r\nHost: other\r\nX-Injected: yes\r\n\r\nGET " + at + "second";
  struct Row {
    const char* label;
    std::string target;
  } rows[] = {
      {"CR LF in the path: a second request", at + "path" + second},
      {"CR LF in the query: a second request", at + "query?a=1" + second},
      {"CR in the path", at + "cr\rpath"},
      {"LF in the path", at + "lf\npath"},
      {"CR LF in the path", at + "crlf\r\npath"},
      {"NUL in the path", at + "nul" + std::string(1, '\0') + "path"},
      {"TAB in the path", at + "tab\tpath"},
      {"CR in the query", at + "q?cr=\r1"},
      {"LF in the query", at + "q?lf=\n1"},
      {"CR LF in the query", at + "q?crlf=\r\n1"},
      {"NUL in the query", at + "q?nul=" + std::string(1, '\0') + "1"},
      {"TAB in the query", at + "q?tab=\t1"},
      {"unit separator in the query", at + "q?us=\x1f"},
      {"DEL in the path", at + "del\x7fpath"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    StoreGameTitle(kMarker);
    EXPECT_FALSE(FetchPageTitle(UrlFor(r.target))) << "the fetch counts as failed";
    EXPECT_EQ(CopyGameTitle(), kMarker) << "FetchPageTitle itself stores nothing on failure";
    const std::vector<qv::test::RecordedRequest> got = qv::test::RecordedRequests(at);
    EXPECT_EQ(got.size(), 0u) << "requests received: " << (got.empty() ? "" : testing::PrintToString(got[0].raw));
    // Clears the record after each row, so a request let through by one address is not counted
    // against the next.
    ASSERT_TRUE(qv::test::ResetServer(at));
  }
  // Through the thread the failed fetch gives the fallback title.
  HWND probe = MakeProbeWindow();
  ASSERT_NE(probe, nullptr);
  StoreGameTitle(kMarker);
  g_titlesAtMessage.clear();
  ASSERT_TRUE(StartTitleThread(UrlFor(rows[0].target), probe));
  EXPECT_TRUE(qv::test::PumpUntil([] { return !g_titlesAtMessage.empty(); }, 10000));
  ASSERT_EQ(g_titlesAtMessage.size(), 1u);
  EXPECT_EQ(g_titlesAtMessage[0], L"Quorvane");
  DestroyWindow(probe);
  EXPECT_TRUE(qv::test::RecordedRequests(at).empty());
}

// ---- The title's length is bounded. ----

// The largest growth of this process's committed size while `work` runs: sampled every
// millisecond by a second thread, and taken from the peak counter when that rose meanwhile.
class CommittedGrowth {
 public:
  // The sampler works on a local object through a pointer, so the thread must have ended before
  // this function returns. The base is set before the thread starts, which lets it read the value
  // without a lock.
  static SIZE_T During(const std::function<void()>& work) {
    CommittedGrowth g;
    const PROCESS_MEMORY_COUNTERS before = Counters();
    g.m_nBase = before.PagefileUsage;
    // If no thread can be created, the work still runs and the peak counter alone gives the
    // result.
    HANDLE sampler = CreateThread(nullptr, 0, Sample, &g, 0, nullptr);
    work();
    InterlockedExchange(&g.m_lStop, 1);
    if (sampler) {
      // After this wait the sampler no longer writes, so m_nMost can be read plainly.
      WaitForSingleObject(sampler, INFINITE);
      CloseHandle(sampler);
    }
    const PROCESS_MEMORY_COUNTERS after = Counters();
    SIZE_T most = g.m_nMost;
    // The peak counter moves just when the process passes its old peak. With a base of 50 MB and
    // an old peak of 60, a rise to 58 is seen by the sampler alone, while a rise to 70 gives 20
    // from the counter even if it fell between two samples.
    if (after.PeakPagefileUsage > before.PeakPagefileUsage && after.PeakPagefileUsage - g.m_nBase > most)
      most = after.PeakPagefileUsage - g.m_nBase;
    return most;
  }

 private:
  static PROCESS_MEMORY_COUNTERS Counters() {
    PROCESS_MEMORY_COUNTERS c = {};
    c.cb = sizeof c;
    GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
    return c;
  }
  static DWORD WINAPI Sample(LPVOID p) {
    CommittedGrowth& g = *static_cast<CommittedGrowth*>(p);
    // Exchanging 0 for 0 changes nothing and serves as an atomic read of the stop flag.
    while (!InterlockedCompareExchange(&g.m_lStop, 0, 0)) {
      const SIZE_T now = Counters().PagefileUsage;
      // The first comparison guards the unsigned subtraction: usage below the base would otherwise
      // wrap to a huge growth.
      if (now > g.m_nBase && now - g.m_nBase > g.m_nMost) g.m_nMost = now - g.m_nBase;
      Sleep(1);
    }
    return 0;
  }
  SIZE_T m_nBase = 0;
  SIZE_T m_nMost = 0;
  volatile LONG m_lStop = 0;
};

TEST_F(GameTitleFetch, TitleLengthIsBoundedAndReadingStopsPastTheBound) {
  // Spelled out instead of taken from kMaxTitleBytes, so a change of that constant makes the rows
  // at the bound fail.
  const size_t kBound = 1048576;  // bytes of title at most
  const double mb = 1024.0 * 1024.0;
  // With the 7 characters of "<title>" this makes a block of 1024 bytes; 20480 of them give the 20
  // MB title.
  const std::string block(1017, 'D');
  // The allowance is largest for the title at the bound: 1 MB of UTF-8 becomes 2 MB of UTF-16, and
  // the conversion holds more than one copy for a while. Rows without a title never get that far
  // and are held to 4 MB.
  struct Row {
    const char* label;
    std::string body;              // served once, or repeated (extra)
    std::string extra;             // further script fields
    wchar_t letter;                // the title's letter
    std::optional<size_t> stored;  // length of the stored title; nullopt: left as it was
    SIZE_T memory;                 // most committed growth allowed
  } rows[] = {
      {"200,000-character title stored whole", "<title>" + std::string(200000, 'A') + "</title>", "", L'A', 200000,
       8 * 1024 * 1024},
      {"title of exactly the bound stored whole", "<title>" + std::string(kBound, 'B') + "</title>", "", L'B', kBound,
       16 * 1024 * 1024},
      {"one byte over the bound: no title", "<title>" + std::string(kBound + 1, 'C') + "</title>", "", L'C',
       std::nullopt, 4 * 1024 * 1024},
      // Every 1 KB block opens with "<title>"; behind the first one the others are title text,
      // so the title would be 20 MB long, closed at the very end.
      {"20 MB title: no title", "<title>" + block, "\"repeat\": 20480, \"suffix\": \"</title>\"", L'D', std::nullopt,
       4 * 1024 * 1024},
      {"endless title: no title, reading stops", "<html><title>", "\"endless\": \"E\"", L'E', std::nullopt,
       4 * 1024 * 1024},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    const std::string target = kPrefix + "bound/" + std::to_string(n++);
    Serve(target, r.body, r.extra);
    StoreGameTitle(kMarker);
    bool ok = false;
    const DWORD start = GetTickCount();
    // The endless row returns at all just because the scanner reports that it is done once the
    // title passes the bound; the body itself never ends.
    const SIZE_T growth = CommittedGrowth::During([&] { ok = FetchPageTitle(UrlFor(target)); });
    std::printf("[ note     ] %s: %lu ms, committed growth %.1f MB\n", r.label, GetTickCount() - start, growth / mb);
    EXPECT_TRUE(ok) << "the request was made";
    const std::wstring title = CopyGameTitle();
    if (r.stored) {
      EXPECT_EQ(title.size(), *r.stored);
      EXPECT_EQ(title, std::wstring(*r.stored, r.letter));
    } else {
      // A long title is replaced by a short text, so a failure does not print a megabyte; that
      // text differs from the marker, so the check still fails.
      EXPECT_EQ(title.size() < 100 ? Narrow(title) : "(long title)", Narrow(kMarker))
          << "no title expected; stored length " << title.size();
    }
    EXPECT_LE(growth, r.memory) << "committed growth " << growth / mb << " MB";
    StoreGameTitle(kMarker);  // releases a long title before the next row
  }
}

// ---- WinInet comes from the system folder only. ----

TEST(GameTitleWinInet, LoadedFromTheSystemFolderAtFirstUse) {
  // Comes first because this call loads the library if no earlier test has done so.
  ASSERT_NE(SystemWinInet(), nullptr);
  HMODULE module = SystemWinInetModule();
  ASSERT_NE(module, nullptr);
  wchar_t loaded[MAX_PATH] = {}, system[MAX_PATH] = {};
  ASSERT_NE(GetModuleFileNameW(module, loaded, MAX_PATH), 0u);
  ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
  std::wstring expected = std::wstring(system) + L"\\wininet.dll";
  // Paths on Windows ignore case, so both sides are lowered. CharLowerW changes the buffer in
  // place and returns it, hence the writable &expected[0]; the std::wstring on the right makes
  // this a comparison of text and not of pointers.
  EXPECT_EQ(CharLowerW(loaded), std::wstring(CharLowerW(&expected[0])));
}

}  // namespace
