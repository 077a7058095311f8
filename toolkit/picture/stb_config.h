// The settings under which the picture code uses stb_image and stb_image_write: only the two
// formats of the skin, no file access (pictures come from memory), and stb's own dimension
// bound set to ours.
#pragma once
#include "toolkit/picture/picture.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS 16384
#define STBI_WRITE_NO_STDIO

static_assert(STBI_MAX_DIMENSIONS == qv::picture::kMaxPictureSide,
              "stb's dimension bound is the picture side bound");
