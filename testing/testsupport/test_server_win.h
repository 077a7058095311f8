// Windows-side client of the tests' loopback server (testing/testserver/server.py), which the
// harness starts on QV_TEST_PORT: script responses, read what the server received.
#pragma once
#include <string>
#include <vector>

namespace qv::test {

int TestServerPort();
// "127.0.0.1:<port>", the host value the test build compiles into the launcher.
std::string TestServerHost();

struct RecordedRequest {
  std::string raw;     // request line and header block exactly as received, blank line included
  std::string method;  // "GET"
  std::string target;  // "/path?query"
};

// Sets the response for one exact request target (or, with prefix, every target starting with
// it). json_fields is the inside of a JSON object without braces, e.g. "\"status\": 200".
bool ScriptResponse(const std::string& target, const std::string& json_fields, bool prefix = false);
// A page whose body is the given text.
bool ServePage(const std::string& target, const std::string& body);
std::vector<RecordedRequest> RecordedRequests(const std::string& target_prefix);
bool ResetServer(const std::string& target_prefix);
// Polls the log until a request under the prefix arrived or the time is up, pumping this
// thread's messages meanwhile (browsers and windows keep working).
bool WaitForRequest(const std::string& target_prefix, unsigned timeout_ms);

// Low-level HTTP exchange with the server; returns the response body, or false.
bool HttpExchange(const std::string& method, const std::string& target, const std::string& body,
                  std::string* response_body);

std::string JsonEscape(const std::string& s);

}  // namespace qv::test
