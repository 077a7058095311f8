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

}  // namespace qv::picture::detail
