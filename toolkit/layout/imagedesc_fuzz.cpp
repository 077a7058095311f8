// Fuzz target of image descriptions and their draw pieces: the first bytes give the control
// rectangle and the picture size, the rest is the description (UTF-8).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "toolkit/base/utf8.h"
#include "toolkit/layout/image_desc.h"
#include "toolkit/layout/values.h"

namespace {
int32_t Read32(const uint8_t* d) {
  return int32_t(uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 20) return 0;
  UiRect control{Read32(data), Read32(data + 4), Read32(data + 8), Read32(data + 12)};
  int pw = data[16] | (data[17] & 0x0F) << 8;  // up to 4095 pixels
  int ph = data[18] | (data[19] & 0x0F) << 8;
  std::u16string desc =
      qv::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 20), size - 20));
  auto draws = qv::layout::ParseImageDescription(desc);
  if (desc.empty() != draws.empty()) std::abort();
  for (const auto& d : draws) {
    auto pieces = qv::layout::ComputeDrawPieces(d, control, pw, ph);
    if (pieces.size() > qv::layout::kMaxDrawPieces) std::abort();
    for (const auto& p : pieces) {
      const UiRect& s = p.source;
      const UiRect& t = p.target;
      if (s.IsEmpty() || s.left < 0 || s.top < 0 || s.right > pw || s.bottom > ph) std::abort();
      if (t.IsEmpty() || t.right > control.right || t.bottom > control.bottom) std::abort();
    }
  }
  return 0;
}
