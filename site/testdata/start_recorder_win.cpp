// A program that records how it was started, for the link tests: copies of it are planted under
// Internet Explorer's names (IEXPLORE.EXE, IEXPLORE.COM), registered as Internet Explorer or as
// the default browser. Each start appends one UTF-8 line to the file named by QV_START_LOG:
//   show=<wShowWindow or -1> exe=<its own full path> argc=<arguments after the program> [<argument>]...
#include <windows.h>

#include "testing/standins/start_record_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return qv::test::RecordStart(L"QV_START_LOG", true); }
