// The icon data's size by shell32's version, as a table of the versions the shells report.
#include "game/tray_icon_size.h"

#include <gtest/gtest.h>

namespace qv::game {
namespace {

// The rows fall on both sides of each threshold: 6.0.5999 still gives 952 and 6.0.6000 gives 956,
// while 5.50.4134 stays at 936 because its major is below 6 whatever the minor.
TEST(GameTrayIconSize, ShellVersionsTable) {
  struct Row {
    const char* label;
    DllVersion shell32;
    // Filled with literal byte counts, not the header's constants, so a changed constant fails
    // here too.
    uint32_t want;
  } rows[] = {
      {"unknown (no DllGetVersion)", {0, 0, 0}, 936},
      {"older than Windows 2000 (IE 4's desktop)", {4, 72, 3110}, 936},
      {"Windows 2000", {5, 0, 2195}, 936},
      {"Windows 2000, first build of 5.0", {5, 0, 0}, 936},
      {"Windows Me", {5, 50, 4134}, 936},
      {"Windows XP", {6, 0, 2600}, 952},
      {"Windows XP SP2", {6, 0, 2900}, 952},
      {"Windows Server 2003", {6, 0, 3790}, 952},
      {"last build before Vista's", {6, 0, 5999}, 952},
      {"Windows Vista", {6, 0, 6000}, 956},
      {"Windows Vista SP2", {6, 0, 6002}, 956},
      {"Windows 7", {6, 1, 7600}, 956},
      {"6.1 with a build below Vista's", {6, 1, 0}, 956},
      {"Windows 8", {6, 2, 9200}, 956},
      {"Windows 10", {10, 0, 19041}, 956},
      {"a far future version", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 956},
  };
  for (const Row& r : rows) {
    // A mismatch does not stop the loop, so the later rows still run; the label and version tell
    // which one failed.
    EXPECT_EQ(TrayIconDataSize(r.shell32), r.want)
        << r.label << ": shell32 " << r.shell32.major << "." << r.shell32.minor << "." << r.shell32.build;
  }
}

}  // namespace
}  // namespace qv::game
