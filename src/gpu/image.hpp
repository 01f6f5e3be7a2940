#pragma once
// Pictures from memory: what D3DX11's image information and texture-from-memory calls offer, on
// stb_image. Any format stb_image reads (PNG above all) becomes an RGBA8 texture with a full mip
// chain; anything else is refused without reading past the bytes given.

#include <cstddef>
#include <cstdint>
#include <vector>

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

// Pictures on the CPU: decoded to RGBA8 rows (top row first, 4 bytes a pixel), and RGBA8 rows
// encoded as PNG. Decoding leaves rgba empty and the size 0x0 when the bytes are no picture.
void DecodePicture(const void* data, size_t size, std::vector<uint8_t>& rgba, uint32_t& width,
                   uint32_t& height);
bool EncodePng(const uint8_t* rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& png);

}  // namespace kelv::gpu
