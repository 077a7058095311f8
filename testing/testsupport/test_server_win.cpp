#include "testing/testsupport/test_server_win.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "testing/testsupport/win_test_util.h"

namespace qv::test {

int TestServerPort() {
  char buf[32] = {};
  // The environment wins over the compiled-in port, so one build can run against a server on
  // another port.
  if (GetEnvironmentVariableA("QV_TEST_PORT", buf, sizeof buf) > 0) return std::atoi(buf);
#ifdef QV_TEST_PORT
  return QV_TEST_PORT;
#else
  return 0;
#endif
}

std::string TestServerHost() { return "127.0.0.1:" + std::to_string(TestServerPort()); }

std::string JsonEscape(const std::string& s) {
  std::string out;
  // Unsigned matters here: the bytes of multi-byte UTF-8 characters are 0x80 or more and pass
  // unchanged, while as negative values they would fall into the control character branch.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool HttpExchange(const std::string& method, const std::string& target, const std::string& body,
                  std::string* response_body) {
  static bool started = [] {
    WSADATA wsa;
    return WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
  }();
  if (!started) return false;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(TestServerPort()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    closesocket(s);
    return false;
  }
  std::string req = method + " " + target + " HTTP/1.1\r\nHost: " + TestServerHost() +
                    "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  size_t sent = 0;
  while (sent < req.size()) {
    int n = send(s, req.data() + sent, static_cast<int>(req.size() - sent), 0);
    if (n <= 0) {
      closesocket(s);
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  std::string resp;
  char buf[8192];
  for (;;) {
    int n = recv(s, buf, sizeof buf, 0);
    if (n <= 0) break;
    resp.append(buf, static_cast<size_t>(n));
  }
  closesocket(s);
  size_t split = resp.find("\r\n\r\n");
  if (resp.compare(0, 12, "HTTP/1.0 200") != 0 && resp.compare(0, 12, "HTTP/1.1 200") != 0) return false;
  if (response_body) *response_body = split == std::string::npos ? "" : resp.substr(split + 4);
  return true;
}

bool ScriptResponse(const std::string& target, const std::string& json_fields, bool prefix) {
  // Target /a with the fields "status": 200 gives {"path": "/a", "status": 200}.
  std::string body = "{\"path\": \"" + JsonEscape(target) + "\"" + (prefix ? ", \"prefix\": true" : "");
  if (!json_fields.empty()) body += ", " + json_fields;
  body += "}";
  return HttpExchange("POST", "/__script", body, nullptr);
}

bool ServePage(const std::string& target, const std::string& body) {
  return ScriptResponse(target, "\"body\": \"" + JsonEscape(body) + "\"");
}

static std::string UrlEncode(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      char esc[4];
      // A space becomes %20. The characters ? and & are encoded too, so a target with a query
      // stays one parameter value.
      std::snprintf(esc, sizeof esc, "%%%02X", c);
      out += esc;
    }
  }
  return out;
}

// The log is a line with the number of requests, then for each a line with its length and that
// many raw bytes. GET /a HTTP/1.1 with its line end and a blank line has length 19. The length is
// needed because the raw text holds newlines itself.
std::vector<RecordedRequest> RecordedRequests(const std::string& target_prefix) {
  std::vector<RecordedRequest> out;
  std::string body;
  if (!HttpExchange("GET", "/__log?prefix=" + UrlEncode(target_prefix), "", &body)) return out;
  size_t pos = body.find('\n');
  if (pos == std::string::npos) return out;
  size_t count = std::strtoul(body.c_str(), nullptr, 10);
  ++pos;
  for (size_t i = 0; i < count; ++i) {
    size_t nl = body.find('\n', pos);
    if (nl == std::string::npos) break;
    size_t len = std::strtoul(body.c_str() + pos, nullptr, 10);
    pos = nl + 1;
    // A length that runs past the end means a cut-off log; the requests read so far are still
    // returned.
    if (pos + len > body.size()) break;
    RecordedRequest r;
    r.raw = body.substr(pos, len);
    pos += len;
    size_t sp1 = r.raw.find(' ');
    size_t sp2 = r.raw.find(' ', sp1 + 1);
    if (sp1 != std::string::npos && sp2 != std::string::npos) {
      r.method = r.raw.substr(0, sp1);
      r.target = r.raw.substr(sp1 + 1, sp2 - sp1 - 1);
    }
    out.push_back(std::move(r));
  }
  return out;
}

bool ResetServer(const std::string& target_prefix) {
  return HttpExchange("POST", "/__reset?prefix=" + UrlEncode(target_prefix), "", nullptr);
}

bool WaitForRequest(const std::string& target_prefix, unsigned timeout_ms) {
  // A failed exchange looks like an empty log, so polling goes on until the time is up.
  return PumpUntil([&] { return !RecordedRequests(target_prefix).empty(); }, timeout_ms);
}

}  // namespace qv::test
