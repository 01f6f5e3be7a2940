// orvane-sprite: draws a round particle sprite, white with a soft radial falloff, premultiplied
// (colour = alpha), so that it can be drawn additively or blended "one, one minus source alpha".
//
//   orvane-sprite OUT.png SIZE POWER [CORE]
//
// The alpha at distance r from the centre (r = 1 at the edge) is (1 - r^2)^POWER, plus a bright core
// of radius CORE (0..1, default 0) for sprites that should read as points of light.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "png.hpp"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: orvane-sprite OUT.png SIZE POWER [CORE]\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  const float power = float(std::atof(argv[3]));
  const float core = argc == 5 ? float(std::atof(argv[4])) : 0.0f;
  if (size <= 0 || size > 4096 || power <= 0) {
    std::fprintf(stderr, "orvane-sprite: SIZE must be 1..4096 and POWER positive\n");
    return 2;
  }

  kelv::assets::Image image(size, size);
  const float half = size * 0.5f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float dx = (x + 0.5f - half) / half;
      const float dy = (y + 0.5f - half) / half;
      const float r2 = dx * dx + dy * dy;
      float a = r2 < 1.0f ? std::pow(1.0f - r2, power) : 0.0f;
      if (core > 0 && r2 < core * core) a = std::max(a, 1.0f - std::sqrt(r2) / core * 0.25f);
      const uint8_t v = uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
      uint8_t* p = image.At(x, y);
      p[0] = p[1] = p[2] = p[3] = v;
    }
  }
  return kelv::assets::WritePng(argv[1], image) ? 0 : 1;
}
