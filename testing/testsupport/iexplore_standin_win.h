// The recording stand-in (testing/standins) as the test prefix's Internet Explorer: the harness
// registers its full path in App Paths for the whole run; this object checks that registration
// and reads what the stand-in recorded.
#pragma once
#include <string>
#include <vector>

namespace qv::test {

struct IexploreStart {
  int show = -1;                  // wShowWindow the stand-in was started with
  std::vector<std::string> args;  // its arguments after the program name, UTF-8
};

class IexploreStandIn {
 public:
  // Starts a fresh log (QV_IEXPLORE_LOG, inherited by the programs this process starts). The
  // current folder is left alone: links must find the stand-in through App Paths.
  IexploreStandIn();
  ~IexploreStandIn();
  // True when App Paths\IEXPLORE.EXE names the stand-in (the harness registered it).
  bool ok() const { return m_bOk; }
  // The stand-in's full path.
  const std::wstring& path() const { return m_strExe; }
  // Waits until at least `count` starts were recorded (or the time is up) and returns them.
  std::vector<IexploreStart> WaitForStarts(size_t count, unsigned timeout_ms) const;

 private:
  bool m_bOk = false;
  std::wstring m_strExe;
  std::wstring m_strLog;
};

// The Windows path of a file in the build tree (Wine maps / to drive Z:).
std::wstring BuildTreePath(const std::string& relative);

}  // namespace qv::test
