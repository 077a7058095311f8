/*
 * Scans the version table in ascending order, each row reached overwriting the size before it.
 */
#include "game/tray_icon_size.h"

namespace qv::game {

namespace {

bool AtOrAbove(DllVersion v, DllVersion from) {
  if (v.major != from.major) return v.major > from.major;
  // Decides 6.1.0 against 6.0.6000, so the lower build is never compared.
  if (v.minor != from.minor) return v.minor > from.minor;
  return v.build >= from.build;
}

}  // namespace

uint32_t TrayIconDataSize(DllVersion shell32) {
  uint32_t size = kTrayIconSizes[0].size;
  for (const TrayIconSizeRow& row : kTrayIconSizes)
    if (AtOrAbove(shell32, row.from)) size = row.size;
  return size;
}

}  // namespace qv::game
