#include "testing/testsupport/iexplore_standin_win.h"

#include <windows.h>

#include "testing/testsupport/files_win.h"
#include "testing/testsupport/win_test_util.h"

namespace qv::test {

namespace {
const wchar_t kAppPaths[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";
}  // namespace

std::wstring BuildTreePath(const std::string& relative) {
  std::string unix_path = std::string(QV_BINARY_DIR) + "/" + relative;
  std::wstring out = L"Z:";
  for (char c : unix_path) out += (c == '/') ? L'\\' : static_cast<wchar_t>(c);
  return out;
}

IexploreStandIn::IexploreStandIn() : m_strExe(BuildTreePath("testing/standins/IEXPLORE.exe")) {
  wchar_t log[MAX_PATH];
  // The process id in the name keeps test processes that run side by side out of each other's log.
  wsprintfW(log, L"%s.%lu.log", BuildTreePath("iexplore-starts").c_str(), GetCurrentProcessId());
  m_strLog = log;
  DeleteFileW(m_strLog.c_str());
  SetEnvironmentVariableW(L"QV_IEXPLORE_LOG", m_strLog.c_str());

  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppPaths, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
  wchar_t value[MAX_PATH * 2] = {};
  // One character is held back, so the zeroed buffer stays terminated even if the stored value has
  // no terminator.
  DWORD size = sizeof value - sizeof value[0], type = 0;
  if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
      type == REG_SZ)
    m_bOk = lstrcmpiW(value, m_strExe.c_str()) == 0;
  RegCloseKey(key);
}

IexploreStandIn::~IexploreStandIn() { SetEnvironmentVariableW(L"QV_IEXPLORE_LOG", nullptr); }

std::vector<IexploreStart> IexploreStandIn::WaitForStarts(size_t count, unsigned timeout_ms) const {
  std::vector<IexploreStart> starts;
  auto parse = [&] {
    starts.clear();
    std::string text = ReadFileBytes(m_strLog);
    size_t pos = 0;
    while (pos < text.size()) {
      size_t nl = text.find('\n', pos);
      // A line without its newline may still be being written, so it is left for the next poll.
      if (nl == std::string::npos) break;
      std::string line = text.substr(pos, nl - pos);
      pos = nl + 1;
      IexploreStart s;
      s.show = atoi(line.c_str() + 5);
      size_t b = line.find(" [");
      while (b != std::string::npos) {
        // Arguments are bracketed; an argument may itself hold "] [", so split on the
        // recorded count instead of searching blindly.
        size_t e = line.find("] [", b + 2);
        size_t end = e == std::string::npos ? line.size() - 1 : e;
        s.args.push_back(line.substr(b + 2, end - b - 2));
        // e + 1 is the space before the next bracket, so b + 2 is again an argument's first
        // character.
        b = e == std::string::npos ? std::string::npos : e + 1;
      }
      starts.push_back(s);
    }
    return starts.size() >= count;
  };
  PumpUntil(parse, timeout_ms);
  return starts;
}

}  // namespace qv::test
