// One WinInet handle, closed exactly once when it goes out of scope, through the WinInet functions
// the caller loaded (any table with an InternetCloseHandle member: the title fetch's, the
// reachability check's). Declared parent first, a request closes before its connection and the
// connection before the root.
#pragma once
#include <windows.h>
#include <wininet.h>

namespace qv::site {

template <class Api>
class InetHandle {
 public:
  InetHandle(const Api& api, HINTERNET h) : m_api(api), m_hInternet(h) {}
  ~InetHandle() {
    if (m_hInternet) m_api.InternetCloseHandle(m_hInternet);
  }
  InetHandle(const InetHandle&) = delete;
  InetHandle& operator=(const InetHandle&) = delete;
  HINTERNET get() const { return m_hInternet; }

 private:
  const Api& m_api;
  HINTERNET m_hInternet;
};

}  // namespace qv::site
