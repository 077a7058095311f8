// Registers the recording stand-in (tools/standins) as IEXPLORE in the test prefix, so that
// ShellExecuteW(..., L"IEXPLORE", ...) starts it, and reads what it recorded.
#pragma once
#include <string>
#include <vector>

namespace qvtest {

struct IexploreStart {
  int show = -1;                  // wShowWindow the stand-in was started with
  std::vector<std::string> args;  // its arguments after the program name, UTF-8
};

class IexploreStandIn {
 public:
  // Makes ShellExecuteW find the stand-in for "IEXPLORE" and starts a fresh log. Windows
  // consults App Paths; Wine's SearchPathW finds its own system32\iexplore.exe first unless
  // an IEXPLORE.exe sits in the exe's folder or the current directory, so the stand-in's folder
  // becomes the current directory as well.
  IexploreStandIn();
  ~IexploreStandIn();  // restores the registration and the current directory
  bool ok() const { return ok_; }
  // Waits until at least `count` starts were recorded (or the time is up) and returns them.
  std::vector<IexploreStart> WaitForStarts(size_t count, unsigned timeout_ms) const;

 private:
  bool ok_ = false;
  bool had_previous_ = false;
  std::wstring previous_;
  std::wstring previous_dir_;
  std::wstring log_;
};

// The Windows path of a file in the build tree (Wine maps / to drive Z:).
std::wstring BuildTreePath(const std::string& relative);

}  // namespace qvtest
