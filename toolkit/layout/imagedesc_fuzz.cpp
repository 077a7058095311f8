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
  std::u16string desc = qv::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 20), size - 20));
  auto draws = qv::layout::ParseImageDescription(desc);
  if (desc.empty() != draws.empty()) std::abort();
  // The same pieces at a layout scale and a picture scale taken from the size bytes' spare bits
  // (24 to 792 dots per inch, beyond the accepted range too), on an exact control rectangle offset
  // by a fraction of a pixel.
  const qv::layout::UiScale layout{24 + (data[17] >> 4) * 48}, picture{24 + (data[19] >> 4) * 48};
  qv::layout::UiExactRect exact = qv::layout::ExactOfRect(control);
  exact.left += data[16] % 96;
  exact.top += data[18] % 96;
  const UiRect placed = qv::layout::RoundRect(exact);
  auto check = [&](const std::vector<qv::layout::DrawPiece>& pieces, const UiRect& within) {
    if (pieces.size() > qv::layout::kMaxDrawPieces) std::abort();
    for (const auto& p : pieces) {
      const UiRect& s = p.source;
      const UiRect& t = p.target;
      if (s.IsEmpty() || s.left < 0 || s.top < 0 || s.right > pw || s.bottom > ph) std::abort();
      if (t.IsEmpty() || t.right > within.right || t.bottom > within.bottom) std::abort();
    }
  };
  for (const auto& d : draws) {
    check(qv::layout::ComputeDrawPieces(d, control, pw, ph), control);
    check(qv::layout::ComputeDrawPieces(d, exact, layout, pw, ph, picture), placed);
  }
  return 0;
}
