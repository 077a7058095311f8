// Scaled variants of the skin's pictures. Beside a picture `name.png` the skin package may hold
// `name@1.5x.png` and `name@2x.png`, the same drawing at 1.5 and 2 times its size (the widely
// known `@Nx` naming). A window draws each picture from the smallest variant at or above its scale,
// scaled down to the exact size (toolkit/picture/resample.h); with none at or above, from the
// largest there is, scaled up. Layouts always name the 1x picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

#include "toolkit/layout/geometry.h"
#include "toolkit/layout/scale.h"

namespace qv::layout {

// The variants by the suffix put before the name's extension, smallest first.
struct PictureVariantKind {
  std::u16string_view suffix;
  int dpi;
};
inline constexpr PictureVariantKind kPictureVariants[] = {{u"", 96}, {u"@1.5x", 144}, {u"@2x", 192}};

// The entry name of a variant: the suffix put before the extension of the name's last part
// ("title\btn_min_nor.png" → "title\btn_min_nor@2x.png"); a last part without a dot gets it at
// its end. Both "\" and "/" separate parts.
std::u16string PictureVariantName(std::u16string_view name, std::u16string_view suffix);

struct PictureVariant {
  std::u16string name;  // the entry to read; empty when no variant is available
  int dpi = 0;          // the scale of its pixels: 96, 144 or 192 (0 for none)
  bool found() const { return dpi != 0; }
};

// The variant of the 1x picture `name` to draw at `scale`: of the entries `available` says exist
// (the 1x name included), the smallest at or above the scale, else the largest (to be scaled up);
// none when not one exists.
PictureVariant ChoosePictureVariant(std::u16string_view name, UiScale scale,
                                    const std::function<bool(std::u16string_view entry)>& available);

// The scale of the picture set a window at `scale` draws from when every variant exists: the
// smallest variant at or above the scale, else the largest.
int PictureSetDpi(UiScale scale);

// A description's `source` rectangle (1x units) in the pixels of a picture at `picture`
// (a variant's or a resampled picture's UiPicture::dpi): each edge multiplied, rounded as every
// scaled edge is. All 0 (the whole picture) stays all 0.
UiRect SourceInPicture(const UiRect& source, UiScale picture);

// The size a picture of width × height pixels at `pictureDpi` is resampled to for a window at
// `scale`: each side × scale / pictureDpi, rounded to the nearest (a half up), at least 1 for a
// side that is not 0. A variant whose sides are its 1x sides times its factor (rounded) is thus
// resampled to the 1x sides at the scale, the size the layout gives a picture drawn 1:1.
UiSize ResampledPictureSize(int width, int height, int pictureDpi, UiScale scale);

}  // namespace qv::layout
