// Fuzzes the listing reader: every record it returns lies inside the input with its whole name,
// records advance, and the reader stops.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/dir_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::game::DirListingReader reader(data, size);
  qv::game::DirRecord r;
  size_t last = 0;
  size_t count = 0;
  while (reader.Next(&r)) {
    if (r.name_units == 0 || r.name_offset % 2 != 0) std::abort();
    if (r.name_offset > size || r.name_units > (size - r.name_offset) / 2) std::abort();
    if (count > 0 && r.name_offset <= last) std::abort();
    last = r.name_offset;
    if (++count > size) std::abort();
    (void)qv::game::IsChildName(data, r);
  }
  if (reader.Error() == qv::game::DirListingError::kNone && count == 0 && size != 0) std::abort();
  return 0;
}
