// Scaling a decoded picture to an exact size with a premultiplied area filter (box filter): the
// toolkit draws a picture variant (toolkit/layout/picture_variant.h) at the window's scale by
// resampling it once to the size the layout gives it, down from the next larger variant or, when
// there is none at or above the scale, up from the largest.
//
// Each destination pixel is the average of the source area it covers: the source is laid over the
// destination, every source pixel weighted by the part of it the destination pixel covers, each
// channel of the premultiplied pixels averaged alike. Enlarging uses the same rule (a destination
// pixel then covers part of one or two source pixels per axis). The weights are exact integers, so
// the average is exact and then rounded to the nearest level, a half rounding up: halving a
// picture gives each 2 × 2 block (a + b + c + d + 2) / 4 per channel. Averaging premultiplied
// pixels keeps every colour at or below its alpha, and transparent pixels add no colour to their
// neighbours. Portable: no Windows headers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "toolkit/picture/picture.h"

namespace qv::picture {

// Resamples src (srcWidth × srcHeight premultiplied 0xAARRGGBB pixels, top row first, no padding)
// into dst (dstWidth × dstHeight, the same form). False, with nothing written, when a side is 0 or
// either size passes the decoding bounds (kMaxPictureSide, kMaxPicturePixels), or when the
// buffer could not be allocated. Same sizes copy the pixels.
bool ResampleArea(const uint32_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t* dst, uint32_t dstWidth,
                  uint32_t dstHeight);

// The picture resampled to width × height (has_alpha found anew); an empty picture (no pixels,
// sizes 0) when ResampleArea refuses.
Picture ResamplePicture(const Picture& picture, uint32_t width, uint32_t height);

}  // namespace qv::picture
