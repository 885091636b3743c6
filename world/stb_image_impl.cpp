// The one translation unit that compiles the stb_image decoders used for maps.
#define STB_IMAGE_IMPLEMENTATION
#include "world/stb_image_config.h"
