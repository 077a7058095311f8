/*
 * Finds the entry that a 1x picture is drawn from at a display scale, and converts rectangles and
 * sizes to that scale. ChoosePictureVariant tries the names PictureVariantName builds, in the
 * order of kPictureVariants; it and PictureSetDpi return at the first kind large enough, so the
 * table must stay sorted by dpi. No state is kept between calls.
 */
#include "toolkit/layout/picture_variant.h"

namespace qv::layout {

std::u16string PictureVariantName(std::u16string_view name, std::u16string_view suffix) {
  const size_t lastPart = name.find_last_of(u"\\/");
  const size_t partStart = lastPart == std::u16string_view::npos ? 0 : lastPart + 1;
  size_t dot = name.rfind(u'.');
  // A dot before partStart belongs to a folder: in "dir.v2/pic" it is at 3 and the part starts at
  // 7, so the suffix goes to the end.
  if (dot == std::u16string_view::npos || dot < partStart) dot = name.size();
  std::u16string out;
  out.reserve(name.size() + suffix.size());
  out.append(name.substr(0, dot));
  out.append(suffix);
  out.append(name.substr(dot));
  return out;
}

PictureVariant ChoosePictureVariant(std::u16string_view name, UiScale scale,
                                    const std::function<bool(std::u16string_view entry)>& available) {
  PictureVariant largest;
  if (name.empty() || !available) return largest;
  const int dpi = ScaleOfDpi(scale.dpi).dpi;
  for (const PictureVariantKind& kind : kPictureVariants) {  // smallest first
    std::u16string entry = PictureVariantName(name, kind.suffix);
    if (!available(entry)) continue;
    if (kind.dpi >= dpi) return PictureVariant{std::move(entry), kind.dpi};
    // Too small, but kept: kinds ascend, so the last one stored is the largest available.
    largest = PictureVariant{std::move(entry), kind.dpi};
  }
  return largest;
}

int PictureSetDpi(UiScale scale) {
  const int dpi = ScaleOfDpi(scale.dpi).dpi;
  for (const PictureVariantKind& kind : kPictureVariants)
    if (kind.dpi >= dpi) return kind.dpi;
  return std::end(kPictureVariants)[-1].dpi;
}

UiRect SourceInPicture(const UiRect& source, UiScale picture) { return ScaleRect(source, picture); }

UiSize ResampledPictureSize(int width, int height, int pictureDpi, UiScale scale) {
  const int64_t from = ScaleOfDpi(pictureDpi).dpi, to = ScaleOfDpi(scale.dpi).dpi;
  auto side = [&](int v) -> int {
    if (v <= 0) return 0;
    // Doubling both terms adds the half in integers: 195 from 144 to 120 is (46800 + 144) / 288 =
    // 163.
    const int64_t s = (2 * int64_t{v} * to + from) / (2 * from);
    return s < 1 ? 1 : UiClamp(s);
  };
  return UiSize{side(width), side(height)};
}

}  // namespace qv::layout
