/*
 * Encodes an Image through stb_image_write as four-channel rows packed without padding, reporting
 * a failed write on stderr.
 */
#include "png.hpp"

#include <stb/stb_image_write.h>

#include <cstdio>

namespace kelv::assets {

bool WritePng(const std::string& path, const Image& image) {
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace kelv::assets
