// Fuzzes the Retry-After reader with any bytes and any current time: it must never read past the
// value, and a value it accepts must read the same with white space around it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "site/retry_after.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::int64_t now = 0;
  if (size >= 8) {
    std::memcpy(&now, data, 8);
    now %= std::int64_t{1} << 40;  // within a few thousand years of 1970, either way
    data += 8;
    size -= 8;
  }
  const std::string value(reinterpret_cast<const char*>(data), size);
  const qv::site::RetryAfter r = qv::site::ParseRetryAfter(value, now);
  if (r.error != qv::site::RetryAfterError::None && r.seconds != 0) std::abort();
  if (r.error == qv::site::RetryAfterError::None && value.size() + 2 <= qv::site::kMaxRetryAfterText) {
    const qv::site::RetryAfter padded = qv::site::ParseRetryAfter(" " + value + "\t", now);
    if (padded.error != r.error || padded.seconds != r.seconds) std::abort();
  }
  return 0;
}
