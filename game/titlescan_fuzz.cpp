// Fuzzes the incremental title search against the plain search on the whole body: the input
// is a list of chunks, each a length byte followed by that many bytes (the last chunk takes
// what is left). Both must give the same title.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/title_fetch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> chunks;
  size_t at = 0;
  while (at < size) {
    const size_t want = data[at++];
    const size_t take = want < size - at ? want : size - at;
    chunks.emplace_back(reinterpret_cast<const char*>(data + at), take);
    at += take;
  }
  std::string body;
  qv::game::TitleScanner scan;
  for (const std::string& c : chunks) {
    body.append(c.c_str());  // the chunk up to its first zero byte
    if (!scan.Done()) scan.FeedChunk(c.data(), c.size());
    if (scan.HeldBytes() > body.size() + 6) std::abort();
  }
  if (scan.Title() != qv::game::FindTitleInBody(body)) std::abort();
  return 0;
}
