// The one translation unit that holds the implementation of stb_image and stb_image_write.
#include "toolkit/picture/stb_config.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>

namespace qv::picture::detail {

unsigned char* LoadJpegRgba(const unsigned char* data, int size, int* width, int* height) {
  stbi__context context;
  stbi__start_mem(&context, data, size);
  auto* jpeg = static_cast<stbi__jpeg*>(STBI_MALLOC(sizeof(stbi__jpeg)));
  if (jpeg == nullptr) {
    stbi__err("outofmem", "Out of memory");
    return nullptr;
  }
  std::memset(jpeg, 0, sizeof(stbi__jpeg));
  int no_codes[16] = {};
  for (int i = 0; i < 4; ++i) {
    stbi__build_huffman(&jpeg->huff_dc[i], no_codes);
    stbi__build_huffman(&jpeg->huff_ac[i], no_codes);
    stbi__build_fast_ac(jpeg->fast_ac[i], &jpeg->huff_ac[i]);
  }
  jpeg->s = &context;
  stbi__setup_jpeg(jpeg);
  int components = 0;
  unsigned char* rgba = load_jpeg_image(jpeg, width, height, &components, 4);
  STBI_FREE(jpeg);
  return rgba;
}

unsigned char* BuildPngRgba(const PngPixelInput& in) {
  stbi__context context;
  std::memset(&context, 0, sizeof context);
  context.img_x = in.width;
  context.img_y = in.height;
  const bool paletted = in.colour_type == 3;
  context.img_n = paletted ? 1 : (in.colour_type & 2 ? 3 : 1) + (in.colour_type & 4 ? 1 : 0);
  const bool keyed = !paletted && in.transparency_size > 0;
  // As stb's loader asked for four channels: a fourth is added to truecolour at once, and a key
  // colour adds an alpha channel to grey and truecolour.
  constexpr int kWanted = 4;
  context.img_out_n = (kWanted == context.img_n + 1 && !paletted) || keyed ? context.img_n + 1 : context.img_n;
  stbi__png png;
  std::memset(&png, 0, sizeof png);
  png.s = &context;
  png.depth = in.depth;
  // stb does not write through the data pointer; its interface is not const.
  auto* raw = const_cast<stbi_uc*>(in.raw);
  if (!stbi__create_png_image(&png, raw, in.raw_size, context.img_out_n, in.depth, in.colour_type,
                              in.interlaced ? 1 : 0)) {
    STBI_FREE(png.out);
    return nullptr;
  }
  if (keyed) {
    stbi_uc key[3] = {0, 0, 0};
    for (int k = 0; k < context.img_n; ++k) {
      const int sample = (in.transparency[2 * k] << 8 | in.transparency[2 * k + 1]) & 255;
      key[k] = static_cast<stbi_uc>(sample * stbi__depth_scale_table[in.depth]);
    }
    if (!stbi__compute_transparency(&png, key, context.img_out_n)) {
      STBI_FREE(png.out);
      return nullptr;
    }
  }
  if (paletted) {
    // Indices past the palette's end read opaque black.
    stbi_uc palette[256 * 4];
    for (int i = 0; i < 256; ++i) {
      const bool listed = i < in.palette_entries;
      palette[i * 4 + 0] = listed ? in.palette[i * 3 + 0] : 0;
      palette[i * 4 + 1] = listed ? in.palette[i * 3 + 1] : 0;
      palette[i * 4 + 2] = listed ? in.palette[i * 3 + 2] : 0;
      palette[i * 4 + 3] = i < in.transparency_size ? in.transparency[i] : 255;
    }
    if (!stbi__expand_png_palette(&png, palette, in.palette_entries, kWanted)) {
      STBI_FREE(png.out);
      return nullptr;
    }
    return png.out;
  }
  const int channels = keyed ? context.img_n + 1 : context.img_out_n;
  if (channels == kWanted) return png.out;
  return stbi__convert_format(png.out, channels, kWanted, in.width, in.height);
}

}  // namespace qv::picture::detail
