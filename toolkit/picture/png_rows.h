// The common skin picture — 8-bit truecolour PNG, with or without alpha, not interlaced —
// decoded a row at a time straight into premultiplied pixels: each row is inflated, its filter
// undone against the row above and its samples converted while it is still in the cache, so no
// buffer of the whole inflated image (nor a second one of RGBA samples) is made.
// Portable: no Windows headers; builds natively for the tests and the fuzzer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "toolkit/picture/picture.h"
#include "toolkit/picture/png_reader.h"

namespace qv::picture::png {

// True for the pictures DecodeRows takes: bit depth 8, not interlaced, colour type 2 without a
// key colour (tRNS) or colour type 6.
bool RowsDecodable(const PngLayout& layout);

// Decodes such a picture into `out`, width × height pixels, top row first, as DecodePicture's
// pixels are (premultiplied 0xAARRGGBB, `mask` turned into 0); *has_alpha as Picture::has_alpha.
// The errors are InflateImageData's, and Corrupt for a row of an unknown filter type; an error of
// the data's length comes first, as when the whole data is inflated before its rows are read. On
// failure `out` holds whatever rows were done.
PictureError DecodeRows(const PngLayout& layout, uint32_t mask, uint32_t* out, bool* has_alpha);

// `count` pixels of 8-bit RGBA samples into premultiplied 0xAARRGGBB pixels: each colour channel
// multiplied by alpha and divided by 255 (rounded down), then `mask` turned into 0. True when a
// pixel has alpha below 255 afterwards. The row decoder's conversion, and that of every other
// picture once its decoder has made RGBA samples of it.
bool ConvertRgbaSamples(const uint8_t* rgba, size_t count, uint32_t mask, uint32_t* out);

}  // namespace qv::picture::png
