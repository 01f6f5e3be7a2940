#pragma once
// Pictures from memory: what D3DX11's image information and texture-from-memory calls offer, on
// stb_image. Any format stb_image reads (PNG above all) becomes an RGBA8 texture with a full mip
// chain; anything else is refused without reading past the bytes given.

#include <cstddef>
#include <cstdint>

#include "gpu/device.hpp"

namespace kelv::gpu {

struct ImageInfo {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t Depth = 1;
  uint32_t ArraySize = 1;
  uint32_t MipLevels = 1;
  uint32_t MiscFlags = 0;
  gpu::Format Format = DXGI_FORMAT_R8G8B8A8_UNORM;
};

HResult GetImageInfoFromMemory(const void* data, size_t size, ImageInfo* info);

// Decodes the picture and makes a shader-readable RGBA8 texture of it, every mip level filled.
HResult CreateTextureFromMemory(Device* device, const void* data, size_t size, Texture2D** out);

}  // namespace kelv::gpu
