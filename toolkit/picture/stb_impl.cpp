// The one translation unit that holds the implementation of stb_image and stb_image_write.
#include "toolkit/picture/stb_config.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
