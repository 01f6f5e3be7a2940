#pragma once
// RGBA8 pictures for the asset generators.

#include <cstdint>
#include <string>
#include <vector>

namespace kelv::assets {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, top row first

  Image(int w, int h) : width(w), height(h), rgba(size_t(w) * h * 4, 0) {}
  uint8_t* At(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
};

// Writes a PNG; prints the reason and returns false on failure.
bool WritePng(const std::string& path, const Image& image);

}  // namespace kelv::assets
