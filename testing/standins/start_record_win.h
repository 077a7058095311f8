// What the recording stand-ins share: one UTF-8 line per start, describing how the program was
// started, appended to the log file an environment variable names:
//   show=<wShowWindow or -1> [exe=<its own full path>] argc=<arguments after the program> [<argument>]...
// with every argument in brackets, so spaces and quotes stay visible.
#pragma once

namespace qv::test {

// Appends this process's line to the file named by `log_variable`; `with_exe`: the line names the
// program's own full path. Returns the exit code for the stand-in: 0 when the line was written,
// 1 when no log is named or it cannot be opened.
int RecordStart(const wchar_t* log_variable, bool with_exe);

}  // namespace qv::test
