/*
 * Decodes pictures held in memory with stb_image, either to plain RGBA8 bytes or to a texture
 * whose mip levels are computed on the CPU, and encodes RGBA8 as PNG. For a texture, the decoded
 * picture becomes level 0, HalfSize derives each further level from the one before, and the device
 * receives them all in one call. The functions share no state, and stb's buffers are copied and
 * freed before a function returns.
 */
#include "gpu/image.hpp"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace kelv::gpu {

namespace {

bool Fits(size_t size) {
  return size > 0 && size <= size_t(INT_MAX);  // stb_image takes an int length
}

// The next level of an RGBA8 picture: each pixel the average of up to 2x2 source pixels.
std::vector<uint8_t> HalfSize(const std::vector<uint8_t>& src, uint32_t w, uint32_t h, uint32_t& nw,
                              uint32_t& nh) {
  // Rounds down but never reaches 0, so a 5x1 picture becomes 2x1 and then 1x1.
  nw = w > 1 ? w / 2 : 1;
  nh = h > 1 ? h / 2 : 1;
  std::vector<uint8_t> dst(size_t(nw) * nh * 4);
  for (uint32_t y = 0; y < nh; ++y) {
    for (uint32_t x = 0; x < nw; ++x) {
      // The clamp matters when a side is 1 pixel long: both coordinates are then 0 and the same
      // pixel counts twice, keeping the divisor at 4.
      const uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
      const uint32_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
      for (int c = 0; c < 4; ++c) {
        const uint32_t sum = src[(size_t(y0) * w + x0) * 4 + c] + src[(size_t(y0) * w + x1) * 4 + c] +
                             src[(size_t(y1) * w + x0) * 4 + c] + src[(size_t(y1) * w + x1) * 4 + c];
        // Adding 2 rounds to nearest: 10, 11, 11 and 11 sum to 43, and 45 / 4 gives 11 where 43 /
        // 4 would give 10. Four times 255 still gives 255.
        dst[(size_t(y) * nw + x) * 4 + c] = uint8_t((sum + 2) / 4);
      }
    }
  }
  return dst;
}

}  // namespace

HResult GetImageInfoFromMemory(const void* data, size_t size, ImageInfo* info) {
  if (!data || !info || !Fits(size)) return E_INVALIDARG;
  int w = 0, h = 0, channels = 0;
  // Reads the size from the header without decoding pixels. On failure info keeps its old
  // contents.
  if (!stbi_info_from_memory(static_cast<const stbi_uc*>(data), int(size), &w, &h, &channels)) return E_FAIL;
  *info = ImageInfo{};
  info->Width = uint32_t(w);
  info->Height = uint32_t(h);
  return S_OK;
}

HResult CreateTextureFromMemory(Device* device, const void* data, size_t size, Texture2D** out) {
  *out = nullptr;
  if (!device || !data || !Fits(size)) return E_INVALIDARG;
  int w = 0, h = 0, channels = 0;
  // The final 4 forces RGBA output; channels still receives the file's own count and is not used.
  stbi_uc* pixels = stbi_load_from_memory(static_cast<const stbi_uc*>(data), int(size), &w, &h, &channels, 4);
  if (!pixels) return E_FAIL;
  std::vector<std::vector<uint8_t>> levels;
  levels.emplace_back(pixels, pixels + size_t(w) * size_t(h) * 4);
  stbi_image_free(pixels);

  std::vector<SubresourceData> initial;
  uint32_t lw = uint32_t(w), lh = uint32_t(h);
  // One entry per level, largest first, down to 1x1: a 5x3 picture gives 5x3, 2x1 and 1x1, so
  // MipLevels is 3.
  for (;;) {
    initial.push_back({levels.back().data(), lw * 4, 0});
    if (lw == 1 && lh == 1) break;
    uint32_t nw, nh;
    levels.push_back(HalfSize(levels.back(), lw, lh, nw, nh));
    lw = nw, lh = nh;
  }
  // The level data above must not move while its pointers are in use.
  for (size_t i = 0; i < levels.size(); ++i) initial[i].pSysMem = levels[i].data();

  Texture2DDesc desc;
  desc.Width = uint32_t(w);
  desc.Height = uint32_t(h);
  desc.MipLevels = uint32_t(levels.size());
  desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  return device->CreateTexture2D(&desc, initial.data(), out);
}

void DecodePicture(const void* data, size_t size, std::vector<uint8_t>& rgba, uint32_t& width,
                   uint32_t& height) {
  rgba.clear();
  width = height = 0;
  if (!data || size == 0 || size > size_t(INT_MAX)) return;
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(static_cast<const stbi_uc*>(data), int(size), &w, &h, &channels, 4);
  if (!pixels) return;
  rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
  width = uint32_t(w);
  height = uint32_t(h);
  stbi_image_free(pixels);
}

bool EncodePng(const uint8_t* rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& png) {
  // Adds to the end of png, so bytes already there stay in front of the picture.
  auto append = [](void* to, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(to);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  return stbi_write_png_to_func(append, &png, int(width), int(height), 4, rgba, int(width) * 4) != 0;
}

}  // namespace kelv::gpu
