// The stages with every address over TLS: this exe is built with the https host settings (all
// four hosts on the TLS loopback server, see login/CMakeLists.txt). The test CA is taken into the
// current user's Root store the way Windows takes a root (added, then the store closed, which
// writes it to the prefix); no check is ever turned off. The server's log shows each connection's
// handshake and, only after a good one, its request line.
#include <windows.h>
#include <wincrypt.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/title_fetch_win.h"
#include "login/login_wnd.h"
#include "site/endpoints.h"
#include "toolkit/base/wide.h"
#include "testing/testsupport/launcher_fixture_win.h"
#include "testing/testsupport/win_test_util.h"

namespace {

using qv::game::CopyGameTitle;
using qv::game::FetchPageTitle;
using qv::game::StoreGameTitle;

std::string Narrow(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The TLS server's folder as a Windows path (the harness folder is a Unix path, reached through Z:).
std::wstring TlsDir() {
  wchar_t buf[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"QV_HARNESS_DIR", buf, MAX_PATH);
  std::wstring dir = n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
  for (wchar_t& c : dir)
    if (c == L'/') c = L'\\';
  return L"Z:" + dir + L"\\tls";
}

std::string ReadFile(const std::wstring& path) {
  std::ifstream f(path.c_str(), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The server's ports by certificate case ("good", "wrong-name", "expired", "unknown-ca").
std::map<std::string, int> Ports() {
  std::map<std::string, int> ports;
  std::istringstream in(ReadFile(TlsDir() + L"\\ports.txt"));
  std::string name;
  int port = 0;
  while (in >> name >> port) ports[name] = port;
  return ports;
}

// The server's log lines of one case, with the case's name cut off.
std::vector<std::string> LogOf(const std::string& which) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(TlsDir() + L"\\server.log"));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(which + " ", 0) == 0) lines.push_back(line.substr(which.size() + 1));
  return lines;
}

bool HasLineStartingWith(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& l : lines)
    if (l.rfind(start, 0) == 0) return true;
  return false;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "\n  " + l;
  return out.empty() ? " (nothing)" : out;
}

std::wstring AddressOn(int port, const std::wstring& path) {
  return L"https://127.0.0.1:" + std::to_wstring(port) + path;
}

// The test CA in the current user's Root store for the whole run, removed again at its end.
class TrustedTestCa : public testing::Environment {
 public:
  void SetUp() override {
    const std::string der = ReadFile(TlsDir() + L"\\ca.der");
    ASSERT_FALSE(der.empty()) << "the TLS server's CA (" << Narrow(TlsDir()) << "\\ca.der)";
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    ASSERT_NE(store, nullptr) << GetLastError();
    PCCERT_CONTEXT added = nullptr;
    EXPECT_TRUE(CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                                 static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                                 &added))
        << GetLastError();
    if (added) CertFreeCertificateContext(added);
    // The close writes the store back to the prefix; without it the root is not kept.
    EXPECT_TRUE(CertCloseStore(store, 0));
    m_der = der;
  }
  void TearDown() override {
    if (m_der.empty()) return;
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (!store) return;
    PCCERT_CONTEXT ours = CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(m_der.data()),
                                                       static_cast<DWORD>(m_der.size()));
    if (ours) {
      PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, ours, nullptr);
      if (found) CertDeleteCertificateFromStore(found);  // frees `found`
      CertFreeCertificateContext(ours);
    }
    CertCloseStore(store, 0);
  }

 private:
  std::string m_der;
};
testing::Environment* const g_trustedCa = testing::AddGlobalTestEnvironment(new TrustedTestCa);

BOOL CALLBACK CountVisibleOwnWindow(HWND h, LPARAM count) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid == GetCurrentProcessId() && IsWindowVisible(h)) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// The visible top-level windows of this process: a certificate dialog would be one.
int VisibleWindowsOfThisProcess() {
  int count = 0;
  EnumWindows(CountVisibleOwnWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

TEST(HttpsEndpoints, EveryAddressIsHttps) {
  EXPECT_TRUE(qv::site::kUrlSchemeIsSecure);
  EXPECT_EQ(std::u16string(qv::site::kUrlScheme), u"https://");
  for (const char16_t* url : {qv::site::URL_LOGIN_PAGE, qv::site::URL_GAME_PREFIX, qv::site::URL_HOME,
                              qv::site::URL_RECHARGE, qv::site::URL_SERVICE, qv::site::URL_FORUM})
    EXPECT_EQ(std::u16string(url).rfind(u"https://127.0.0.1:", 0), 0u) << Narrow(qv::ToWide(url));
  // The link buttons of both windows open the https pages.
  for (const qv::site::SiteButton& b : qv::site::kSiteButtons)
    EXPECT_EQ(std::u16string(qv::site::SiteButtonAddress(b.name)).rfind(u"https://", 0), 0u)
        << Narrow(qv::ToWide(std::u16string(b.name)));
}

TEST(HttpsEndpoints, GameEntryMatchUnderHttps) {
  const std::u16string prefix = qv::site::URL_GAME_PREFIX;  // https://127.0.0.1:<port>/game
  const std::u16string hostAndPath = prefix.substr(8);      // 127.0.0.1:<port>/game
  const struct {
    const char* label;
    std::u16string address;
    bool expected;
  } cases[] = {
      {"the prefix itself", prefix, true},
      {"the prefix with a path and query", prefix + u"/start.php?sid=1", true},
      {"the same address over http", u"http://" + hostAndPath + u"/start.php", false},
      {"the scheme in capitals", u"HTTPS://" + hostAndPath, false},
      {"no scheme", hostAndPath + u"/start.php", false},
      {"the https prefix in an http address's query", u"http://elsewhere.example/go?to=" + prefix, true},
      {"the http form in an https address's query", u"https://elsewhere.example/go?to=http://" + hostAndPath, false},
      {"the prefix cut short", prefix.substr(0, prefix.size() - 1), false},
      {"the login page", qv::site::URL_LOGIN_PAGE, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qv::site::IsGameEntryAddress(c.address), c.expected) << c.label << ": " << Narrow(qv::ToWide(c.address));
}

// The title request's parts of an https build: its own scheme is cut off, http is another scheme.
TEST(HttpsEndpoints, TitleRequestPartsUnderHttps) {
  const struct {
    const char* label;
    std::wstring url, host, path;
  } cases[] = {
      {"host, port and a path with a query", L"https://res.example.org:8443/game/s.php?a=1", L"res.example.org:8443",
       L"/game/s.php?a=1"},
      {"host alone", L"https://res.example.org", L"res.example.org", L""},
      {"the scheme behind other text", L"xx https://h.example/p", L"h.example", L"/p"},
      {"http is another scheme here", L"http://res.example.org/game", L"http:", L"//res.example.org/game"},
  };
  for (const auto& c : cases) {
    std::wstring host, path;
    EXPECT_TRUE(qv::game::SplitUrl(c.url, host, path));
    EXPECT_EQ(Narrow(host), Narrow(c.host)) << c.label;
    EXPECT_EQ(Narrow(path), Narrow(c.path)) << c.label;
  }
}

// ---- The title fetch over TLS ----

class HttpsTitleFetch : public testing::Test {
 protected:
  void SetUp() override {
    m_ports = Ports();
    ASSERT_EQ(m_ports.size(), 4u) << "the TLS server's ports (" << Narrow(TlsDir()) << "\\ports.txt)";
    StoreGameTitle(L"(before)");
  }
  std::map<std::string, int> m_ports;
};

TEST_F(HttpsTitleFetch, TitleOfThePageOverTls) {
  ASSERT_TRUE(FetchPageTitle(AddressOn(m_ports["good"], L"/game/title?sid=1")));
  EXPECT_EQ(Narrow(CopyGameTitle()), "TLS good /game/title?sid=1");
  EXPECT_TRUE(HasLineStartingWith(LogOf("good"), "request GET /game/title?sid=1 HTTP/1.1")) << Joined(LogOf("good"));
}

// Each certificate fault ends the fetch in the handshake: the thread stores the fallback title,
// no dialog opens, and the server never sees a request line on that port.
TEST_F(HttpsTitleFetch, CertificateFaultsGiveTheFallbackAndNoRequestIsSent) {
  for (const char* which : {"wrong-name", "expired", "unknown-ca"}) {
    SCOPED_TRACE(which);
    StoreGameTitle(L"(before)");
    const size_t linesBefore = LogOf(which).size();
    const int windowsBefore = VisibleWindowsOfThisProcess();
    auto* param = new qv::game::TitleThreadParam{AddressOn(m_ports[which], L"/game/title"), nullptr};
    EXPECT_EQ(qv::game::TitleThreadProc(param), 0u);  // runs here; its post goes to this thread
    EXPECT_EQ(Narrow(CopyGameTitle()), "Quorvane");
    EXPECT_EQ(VisibleWindowsOfThisProcess(), windowsBefore) << "no dialog";
    // The connection's end as the server saw it. The TLS exchange itself may finish ("handshake
    // ok": Wine's schannel leaves the certificate to WinInet, which checks it right after); what
    // counts is that the client then leaves without a request.
    std::vector<std::string> lines;
    EXPECT_TRUE(qv::test::PumpUntil(
        [&] {
          lines = LogOf(which);
          for (size_t i = linesBefore; i < lines.size(); ++i)
            if (lines[i].rfind("handshake ok", 0) != 0) return true;
          return false;
        },
        10000))
        << "the server saw the connection end:" << Joined(lines);
    for (size_t i = linesBefore; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].rfind("request", 0), std::string::npos)
          << "a request after a failed handshake:" << Joined(lines);
  }
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// ---- The request's settings, seen through a WinInet double ----

struct SeenRequest {
  INTERNET_PORT port = 0;
  DWORD flags = 0;
  int sends = 0;
} g_seen;
char g_handles[3];

HINTERNET WINAPI FakeOpen(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD) { return &g_handles[0]; }
HINTERNET WINAPI FakeConnect(HINTERNET, LPCWSTR, INTERNET_PORT port, LPCWSTR, LPCWSTR, DWORD, DWORD, DWORD_PTR) {
  g_seen.port = port;
  return &g_handles[1];
}
HINTERNET WINAPI FakeOpenRequest(HINTERNET, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR*, DWORD flags, DWORD_PTR) {
  g_seen.flags = flags;
  return &g_handles[2];
}
BOOL WINAPI FakeSend(HINTERNET, LPCWSTR, DWORD, LPVOID, DWORD) {
  ++g_seen.sends;
  SetLastError(ERROR_INTERNET_SEC_CERT_CN_INVALID);
  return FALSE;
}
BOOL WINAPI FakeRead(HINTERNET, LPVOID, DWORD, LPDWORD read) {
  *read = 0;
  return TRUE;
}
BOOL WINAPI FakeClose(HINTERNET) { return TRUE; }

TEST(HttpsTitleRequest, SecureFlagTheHttpsPortAndNoCheckTurnedOff) {
  const qv::game::WinInetFunctions fake = {FakeOpen, FakeConnect, FakeOpenRequest, FakeSend, FakeRead, FakeClose};
  const struct {
    const char* label;
    std::wstring address;
    INTERNET_PORT port;
  } cases[] = {
      {"no port: the HTTPS port", L"https://res.example.org/game/start", INTERNET_DEFAULT_HTTPS_PORT},
      {"a port of its own", L"https://res.example.org:8443/game/start", 8443},
  };
  qv::game::SetWinInetFunctionsForTest(&fake);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    g_seen = {};
    EXPECT_FALSE(FetchPageTitle(c.address)) << "a send refused for the certificate is a failed fetch";
    EXPECT_EQ(g_seen.port, c.port);
    EXPECT_EQ(g_seen.flags, static_cast<DWORD>(INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE));
    EXPECT_EQ(g_seen.flags & (INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID |
                              INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP),
              0u);
    // Sent once: a refused certificate is never followed by a second send with a check turned off.
    EXPECT_EQ(g_seen.sends, 1);
  }
  qv::game::SetWinInetFunctionsForTest(nullptr);
}

// ---- The login page, requested by the pane ----

class HttpsLoginPane : public qv::test::LauncherTest {
 protected:
  void TearDown() override { ShutDownLauncher(); }
};

TEST_F(HttpsLoginPane, LoginPageIsRequestedOverTls) {
  const size_t before = LogOf("good").size();
  ASSERT_TRUE(StartLauncher());
  ASSERT_TRUE(WaitForPane(10000));
  std::vector<std::string> lines;
  EXPECT_TRUE(qv::test::PumpUntil(
      [&] {
        lines = LogOf("good");
        for (size_t i = before; i < lines.size(); ++i)
          if (lines[i].rfind("request GET /client_login.php HTTP/1.1", 0) == 0) return true;
        return false;
      },
      20000))
      << "the pane's browser asked the TLS server for the login page:" << Joined(lines);
}

}  // namespace
