#include "toolkit/picture/png_rows.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace qv::picture::png {
namespace {

enum Filter : uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// The Paeth predictor of the PNG format: whichever of left, above and upper left is closest to
// left + above - upper left, ties in that order. Written with two compare-and-selects, which
// compile to conditional moves instead of branches on the pixel values.
inline uint8_t PaethPredictor(int left, int above, int upperLeft) {
  const int towardsAbove = above - upperLeft;  // p - left
  const int towardsLeft = left - upperLeft;    // p - above
  int best = towardsAbove < 0 ? -towardsAbove : towardsAbove;
  const int distanceAbove = towardsLeft < 0 ? -towardsLeft : towardsLeft;
  const int sum = towardsAbove + towardsLeft;  // p - upper left
  const int distanceUpperLeft = sum < 0 ? -sum : sum;
  int predicted = left;
  if (distanceAbove < best) {
    best = distanceAbove;
    predicted = above;
  }
  if (distanceUpperLeft < best) predicted = upperLeft;
  return static_cast<uint8_t>(predicted);
}

// Undoes the filter of one row in place; `above` is the row before, unfiltered (zeros above the
// first row). `bpp` bytes make a pixel. False for an unknown filter type.
template <size_t bpp>
bool Unfilter(uint8_t filter, uint8_t* row, const uint8_t* above, size_t size) {
  switch (filter) {
    case None: return true;
    case Sub:
      for (size_t i = bpp; i < size; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      return true;
    case Up:
      for (size_t i = 0; i < size; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
      return true;
    case Average:
      for (size_t i = 0; i < bpp; ++i) row[i] = static_cast<uint8_t>(row[i] + (above[i] >> 1));
      for (size_t i = bpp; i < size; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + above[i]) >> 1));
      return true;
    case Paeth:
      for (size_t i = 0; i < bpp; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
      for (size_t i = bpp; i < size; ++i)
        row[i] = static_cast<uint8_t>(row[i] + PaethPredictor(row[i - bpp], above[i], above[i - bpp]));
      return true;
    default: return false;
  }
}

// t / 255 rounded down, for t up to 255 × 255 (checked for every product of two bytes): two
// additions and shifts instead of a division, or the multiplication by a reciprocal a 32-bit
// processor makes of it.
inline uint32_t DivideBy255(uint32_t t) { return (t + 1 + (t >> 8)) >> 8; }

// Samples into premultiplied pixels, as DecodePicture computes them.
template <size_t bpp>
bool ConvertRow(const uint8_t* samples, size_t count, uint32_t mask, uint32_t* out) {
  bool translucent = false;
  for (size_t x = 0; x < count; ++x, samples += bpp) {
    uint32_t red = samples[0], green = samples[1], blue = samples[2];
    const uint32_t alpha = bpp == 4 ? samples[3] : 255;
    if (alpha != 255) {
      red = DivideBy255(red * alpha);
      green = DivideBy255(green * alpha);
      blue = DivideBy255(blue * alpha);
    }
    uint32_t pixel = (alpha << 24) | (red << 16) | (green << 8) | blue;
    if (pixel == mask) pixel = 0;
    translucent |= (pixel >> 24) != 255;
    out[x] = pixel;
  }
  return translucent;
}

template <size_t bpp>
PictureError Decode(const PngLayout& layout, uint32_t mask, uint32_t* out, bool* has_alpha) {
  const size_t stride = size_t{layout.width} * bpp;  // at most 16384 × 4 bytes
  // Two rows of filter byte and samples: the one being read and the one above it.
  std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[2 * (1 + stride)]);
  if (!rows) return PictureError::OutOfMemory;
  uint8_t* current = rows.get();
  uint8_t* above = rows.get() + 1 + stride;
  std::memset(above, 0, 1 + stride);
  ImageDataInflater inflater(layout);
  bool translucent = false;
  bool unknownFilter = false;
  for (uint32_t y = 0; y < layout.height; ++y) {
    if (!inflater.Read(current, 1 + stride)) break;
    // After a row of an unknown filter the rest is only inflated, so that an error of the data's
    // length still takes precedence.
    if (unknownFilter) continue;
    if (!Unfilter<bpp>(current[0], current + 1, above + 1, stride)) {
      unknownFilter = true;
      continue;
    }
    translucent |= ConvertRow<bpp>(current + 1, layout.width, mask, out + size_t{y} * layout.width);
    uint8_t* done = current;
    current = above;
    above = done;
  }
  const PictureError error = inflater.Finish();
  if (error != PictureError::None) return error;
  if (unknownFilter) return PictureError::Corrupt;
  *has_alpha = translucent;
  return PictureError::None;
}

}  // namespace

bool RowsDecodable(const PngLayout& layout) {
  if (layout.depth != 8 || layout.interlaced || layout.width == 0 || layout.height == 0) return false;
  return layout.colour_type == 6 || (layout.colour_type == 2 && layout.transparency.size == 0);
}

bool ConvertRgbaSamples(const uint8_t* rgba, size_t count, uint32_t mask, uint32_t* out) {
  return ConvertRow<4>(rgba, count, mask, out);
}

PictureError DecodeRows(const PngLayout& layout, uint32_t mask, uint32_t* out, bool* has_alpha) {
  *has_alpha = false;
  if (!RowsDecodable(layout)) return PictureError::Corrupt;
  return layout.colour_type == 6 ? Decode<4>(layout, mask, out, has_alpha) : Decode<3>(layout, mask, out, has_alpha);
}

}  // namespace qv::picture::png
