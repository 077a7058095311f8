// Fuzzes the incremental title search against the plain search on the whole body, with chunks of
// any size the fetcher reads (up to kTitleChunkBytes) and bodies long enough to pass the title's
// bound. The input is a list of chunk descriptions, each a kind byte k and a two-byte size n
// (little-endian, modulo kTitleChunkBytes + 1):
//   k even: the chunk is the next n bytes of the input (what is left, at its end);
//   k odd:  the chunk is n copies of the byte after the size, fed (k >> 1) + 1 times in a row, so
//           that a few bytes describe megabytes of title.
// Only a chunk's bytes before its first zero byte belong to the body. Both searches must give the
// same title, and the scanner never holds more than the bound plus the closing tag.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/title_fetch.h"

namespace {

// The body stops growing past this: enough for a title candidate to pass the bound by a few
// chunks (a longer body costs time and finds nothing more).
constexpr size_t kBodyLimit = qv::game::kMaxTitleBytes + 4 * qv::game::kTitleChunkBytes;
// What the scanner may hold at most: a title candidate of the bound and a closing tag behind it.
constexpr size_t kMostHeld = qv::game::kMaxTitleBytes + sizeof("</title>") - 1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Kept from run to run: a fresh megabyte each run would cost more than the searches.
  static std::string body, chunk;
  body.clear();
  qv::game::TitleScanner scan;
  size_t at = 0;
  size_t fed = 0;
  while (at + 3 <= size && fed < kBodyLimit) {
    const uint8_t kind = data[at];
    const size_t n = (size_t{data[at + 1]} | size_t{data[at + 2]} << 8) % (qv::game::kTitleChunkBytes + 1);
    at += 3;
    size_t repeats = 1;
    if (kind & 1) {
      if (at >= size) break;
      chunk.assign(n, static_cast<char>(data[at++]));
      repeats = (kind >> 1) + 1;
    } else {
      const size_t take = n < size - at ? n : size - at;
      chunk.assign(reinterpret_cast<const char*>(data + at), take);
      at += take;
    }
    for (size_t r = 0; r < repeats && fed < kBodyLimit; ++r) {
      fed += chunk.size();
      body.append(chunk.c_str());  // the chunk up to its first zero byte
      if (!scan.Done()) scan.FeedChunk(chunk.data(), chunk.size());
      if (scan.HeldBytes() > body.size() + 6) std::abort();
      if (scan.HeldBytes() > kMostHeld) std::abort();
    }
  }
  if (scan.Title() != qv::game::FindTitleInBody(body)) std::abort();
  return 0;
}
