// A stand-in for Internet Explorer in the test prefix: records how it was started and exits.
// Each start appends one line to the file named by QV_IEXPLORE_LOG (UTF-8):
//   show=<wShowWindow or -1> argc=<arguments after the program> [<argument>]...
// with every argument in brackets, so spaces and quotes stay visible.
#include <windows.h>

#include "testing/standins/start_record_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return qv::test::RecordStart(L"QV_IEXPLORE_LOG", false); }
