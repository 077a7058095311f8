#include "toolkit/picture/resample.h"

#include <algorithm>
#include <new>
#include <vector>

namespace qv::picture {

namespace {

bool SizeAccepted(uint32_t w, uint32_t h) {
  return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide && uint64_t{w} * h <= kMaxPicturePixels;
}

// The source pixels one destination pixel covers along an axis, with their weights.
struct Span {
  uint32_t first = 0;  // index into Taps::weights and the first source index
  uint32_t count = 0;
  uint32_t start = 0;  // the first source index
};

// Weights along one axis from `from` source pixels to `to` destination pixels. In units of
// 1/(from × to) of the axis, source pixel i covers [i × to, (i + 1) × to) and destination pixel x
// covers [x × from, (x + 1) × from); a weight is the length two of them share, so the weights of
// one destination pixel add up to `from`.
struct Taps {
  std::vector<Span> spans;
  std::vector<uint32_t> weights;

  Taps(uint32_t from, uint32_t to) {
    spans.resize(to);
    weights.reserve(size_t{from} + to);
    for (uint32_t x = 0; x < to; ++x) {
      const uint64_t lo = uint64_t{x} * from, hi = lo + from;
      uint32_t i = uint32_t(lo / to);
      Span& s = spans[x];
      s.first = uint32_t(weights.size());
      s.start = i;
      for (; i < from && uint64_t{i} * to < hi; ++i) {
        const uint64_t a = std::max<uint64_t>(uint64_t{i} * to, lo), b = std::min<uint64_t>(uint64_t{i + 1} * to, hi);
        weights.push_back(uint32_t(b - a));
      }
      s.count = uint32_t(weights.size()) - s.first;
    }
  }
};

// One source row filtered along x: four channel sums per destination pixel (each at most 255 ×
// srcWidth, which fits 32 bits within the side bound).
void FilterRow(const uint32_t* row, const Taps& taps, uint32_t* out) {
  for (size_t x = 0; x < taps.spans.size(); ++x) {
    const Span& s = taps.spans[x];
    uint32_t b = 0, g = 0, r = 0, a = 0;
    const uint32_t* w = taps.weights.data() + s.first;
    const uint32_t* p = row + s.start;
    for (uint32_t k = 0; k < s.count; ++k) {
      const uint32_t v = p[k], wk = w[k];
      b += (v & 0xFF) * wk;
      g += ((v >> 8) & 0xFF) * wk;
      r += ((v >> 16) & 0xFF) * wk;
      a += (v >> 24) * wk;
    }
    out[4 * x] = b;
    out[4 * x + 1] = g;
    out[4 * x + 2] = r;
    out[4 * x + 3] = a;
  }
}

}  // namespace

bool ResampleArea(const uint32_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t* dst, uint32_t dstWidth,
                  uint32_t dstHeight) {
  if (!src || !dst || !SizeAccepted(srcWidth, srcHeight) || !SizeAccepted(dstWidth, dstHeight)) return false;
  if (srcWidth == dstWidth && srcHeight == dstHeight) {
    std::copy(src, src + size_t{srcWidth} * srcHeight, dst);
    return true;
  }
  try {
    const Taps tx(srcWidth, dstWidth), ty(srcHeight, dstHeight);
    const size_t rowSums = size_t{dstWidth} * 4;
    // The filtered source rows last used, by source row: consecutive destination rows share the
    // source row at their border (and, enlarging, every row they cover).
    std::vector<uint32_t> cache[2] = {std::vector<uint32_t>(rowSums), std::vector<uint32_t>(rowSums)};
    int64_t cached[2] = {-1, -1};
    std::vector<uint64_t> acc(rowSums);
    const uint64_t area = uint64_t{srcWidth} * srcHeight;  // the weights of one destination pixel add up to it
    for (uint32_t y = 0; y < dstHeight; ++y) {
      std::fill(acc.begin(), acc.end(), 0);
      const Span& s = ty.spans[y];
      for (uint32_t k = 0; k < s.count; ++k) {
        const uint32_t row = s.start + k;
        int slot = cached[0] == row ? 0 : cached[1] == row ? 1 : -1;
        if (slot < 0) {
          slot = cached[0] < cached[1] ? 0 : 1;  // the older (lower) row gives way
          FilterRow(src + size_t{row} * srcWidth, tx, cache[slot].data());
          cached[slot] = row;
        }
        const uint64_t wy = ty.weights[s.first + k];
        const uint32_t* sums = cache[slot].data();
        for (size_t i = 0; i < rowSums; ++i) acc[i] += wy * sums[i];
      }
      uint32_t* out = dst + size_t{y} * dstWidth;
      for (uint32_t x = 0; x < dstWidth; ++x) {
        uint32_t v = 0;
        for (int c = 0; c < 4; ++c) {
          // Nearest level, a half up: floor(sum / area + 1/2).
          const uint64_t level = (2 * acc[4 * size_t{x} + c] + area) / (2 * area);
          v |= uint32_t(level) << (8 * c);
        }
        out[x] = v;
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

Picture ResamplePicture(const Picture& picture, uint32_t width, uint32_t height) {
  Picture out;
  if (picture.pixels.size() != size_t{picture.width} * picture.height || !SizeAccepted(width, height)) return out;
  try {
    out.pixels.resize(size_t{width} * height);
  } catch (const std::bad_alloc&) {
    return Picture{};
  }
  if (!ResampleArea(picture.pixels.data(), picture.width, picture.height, out.pixels.data(), width, height))
    return Picture{};
  out.width = width;
  out.height = height;
  out.has_alpha = std::any_of(out.pixels.begin(), out.pixels.end(), [](uint32_t p) { return (p >> 24) < 255; });
  return out;
}

}  // namespace qv::picture
