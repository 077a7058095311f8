// A millisecond count of 64 bits made from the 32-bit one that wraps every 49.7 days.
#pragma once
#include <cstdint>

namespace qv::app {

// The 64-bit count whose low half is `now`, no earlier than `last` and less than 2^32 ms after it:
// `last` with its low half moved on to `now`, one lap further when `now` lies below `last`'s low
// half (the 32-bit count wrapped since). A wrap is seen only by a caller that reads the count at
// least once a lap.
constexpr uint64_t WidenTickCount(uint64_t last, uint32_t now) {
  const uint64_t next = (last & ~uint64_t{0xFFFFFFFF}) | now;
  return next < last ? next + (uint64_t{1} << 32) : next;
}

}  // namespace qv::app
