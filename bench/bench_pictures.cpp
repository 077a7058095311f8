// Figure 3: decoding every picture of the skin with the toolkit's decoder against libpng and
// libjpeg-turbo on the same bytes, both into 32-bit BGRA.
// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/skin_files.h"
#include "toolkit/picture/picture.h"

namespace {

// Decodes every picture once with both decoders as a check, then times whole passes over the set,
// one side against the other. On the reference side the file suffix picks the library, and each
// library reports a fatal error by a longjmp back into its decode function, which frees its state
// and returns false. A failed check ends main with code 1, while a failure inside a timed pass
// aborts the process.
struct MemReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<MemReader*>(png_get_io_ptr(png));
  // png_error does not return but jumps to the setjmp in DecodeWithLibpng, so the copy runs only
  // when all n bytes are there. With size 100 and pos 96, a request for 8 bytes fails.
  if (r->pos + n > r->size) png_error(png, "truncated");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

// libpng's low-level reader with the transforms that give 8-bit BGRA for every colour type.
bool DecodeWithLibpng(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemReader reader{bytes.data(), bytes.size(), 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadFromMemory);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  const int type = png_get_color_type(png, info);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  // Adds an opaque fourth channel where the steps above left none; rows that already have alpha
  // keep it.
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  pixels.resize(size_t{w} * h * 4);
  std::vector<png_bytep> rows(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + size_t{y} * w * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

struct JpegError {
  // Must stay the first member: JpegFail casts the pointer to mgr back to the whole JpegError to
  // reach jump.
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void JpegFail(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

bool DecodeWithLibjpeg(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& pixels) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Has to come after jpeg_read_header, which sets a default output colour space, and before
  // jpeg_start_decompress, which fixes the row layout.
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  const size_t stride = size_t{cinfo.output_width} * 4;
  pixels.resize(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

int main() {
  const auto files = qv::bench::ReadSkinFiles(std::string(QV_SOURCE_DIR) + "/skin", {".png", ".jpg"});
  if (files.empty()) {
    std::fprintf(stderr, "no pictures found\n");
    return 1;
  }
  size_t bytes = 0, pixelsTotal = 0;
  for (const auto& f : files) {
    bytes += f.bytes.size();
    auto r = qv::picture::DecodePicture(f.bytes.data(), f.bytes.size());
    std::vector<uint8_t> ref;
    const bool refOk =
        qv::bench::EndsWith(f.name, ".jpg") ? DecodeWithLibjpeg(f.bytes, ref) : DecodeWithLibpng(f.bytes, ref);
    // One element of r.picture.pixels stands for 4 reference bytes, so a 100 x 50 picture must
    // give 5000 elements and 20000 bytes. Sizes are compared, not colours.
    if (!r.ok() || !refOk || ref.size() != r.picture.pixels.size() * 4) {
      std::fprintf(stderr, "%s: decoders disagree (ours %s)\n", f.name.c_str(), qv::picture::PictureErrorName(r.error));
      return 1;
    }
    pixelsTotal += r.picture.pixels.size();
  }
  // Shared by the baseline passes: resize keeps the capacity, so once the largest picture has been
  // decoded no later one reallocates it.
  std::vector<uint8_t> scratch;
  auto ours = [&] {
    return qv::bench::TimeMs(1, [&] {
      for (const auto& f : files) {
        auto r = qv::picture::DecodePicture(f.bytes.data(), f.bytes.size());
        if (!r.ok()) std::abort();
      }
    });
  };
  auto base = [&] {
    return qv::bench::TimeMs(1, [&] {
      for (const auto& f : files) {
        const bool ok = qv::bench::EndsWith(f.name, ".jpg") ? DecodeWithLibjpeg(f.bytes, scratch)
                                                            : DecodeWithLibpng(f.bytes, scratch);
        if (!ok) std::abort();
      }
    });
  };
  ours();
  base();
  // With an odd number of rounds each median is one measured pass, not an average of two.
  const qv::bench::Pair p = qv::bench::Alternate(41, ours, base);
  char what[160];
  std::snprintf(what, sizeof what, "pictures: decode all %zu skin pictures (%.1f MB of pixels) vs libpng+libjpeg-turbo",
                files.size(), pixelsTotal * 4 / 1048576.0);
  qv::bench::Row("3", what, p.ours, p.baseline, "ms", p.ratio(), "<= 1.3", p.ratio() <= 1.3);
  return 0;
}
