// Files and shell links read back in tests.
#pragma once
#include <string>

namespace qv::test {

// A file's bytes (empty when it cannot be opened); the file may be open elsewhere for writing.
std::string ReadFileBytes(const std::wstring& path);

// The target path of a shell link (.lnk), or empty. COM must be initialised on this thread.
std::wstring LinkTarget(const std::wstring& link_path);

}  // namespace qv::test
