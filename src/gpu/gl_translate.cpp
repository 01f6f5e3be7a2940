#include "gpu/opengl.hpp"

namespace kelv::gpu {

uint32_t FormatByteSize(Format format) {
  switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT: return 16;
    case DXGI_FORMAT_R32G32B32_FLOAT: return 12;
    case DXGI_FORMAT_R16G16B16A16_FLOAT: return 8;
    case DXGI_FORMAT_R32G32_FLOAT: return 8;
    case DXGI_FORMAT_R11G11B10_FLOAT: return 4;
    case DXGI_FORMAT_R8G8B8A8_UNORM: return 4;
    case DXGI_FORMAT_R32_FLOAT: return 4;
    case DXGI_FORMAT_R32_UINT: return 4;
    case DXGI_FORMAT_R24G8_TYPELESS: return 4;
    case DXGI_FORMAT_D24_UNORM_S8_UINT: return 4;
    case DXGI_FORMAT_R24_UNORM_X8_TYPELESS: return 4;
    case DXGI_FORMAT_R16_FLOAT: return 2;
    case DXGI_FORMAT_R16_UINT: return 2;
    case DXGI_FORMAT_R8_UNORM: return 1;
    default: return 0;
  }
}

const GlTextureFormat* TextureFormatOf(Format format) {
  static const GlTextureFormat rgba32f{GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false};
  static const GlTextureFormat rgba16f{GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false};
  static const GlTextureFormat rg32f{GL_RG32F, GL_RG, GL_FLOAT, 8, false};
  static const GlTextureFormat r11g11b10f{GL_R11F_G11F_B10F, GL_RGB,
                                          GL_UNSIGNED_INT_10F_11F_11F_REV, 4, false};
  static const GlTextureFormat rgba8{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false};
  static const GlTextureFormat r32f{GL_R32F, GL_RED, GL_FLOAT, 4, false};
  static const GlTextureFormat r32ui{GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4, false};
  static const GlTextureFormat r16f{GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false};
  static const GlTextureFormat r8{GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false};
  // The three depth formats are one storage: typeless for a buffer that is also read, the depth
  // view for writing it, the X8 view for reading depth as a red channel.
  static const GlTextureFormat d24s8{GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL,
                                     GL_UNSIGNED_INT_24_8, 4, true};
  switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT: return &rgba32f;
    case DXGI_FORMAT_R16G16B16A16_FLOAT: return &rgba16f;
    case DXGI_FORMAT_R32G32_FLOAT: return &rg32f;
    case DXGI_FORMAT_R11G11B10_FLOAT: return &r11g11b10f;
    case DXGI_FORMAT_R8G8B8A8_UNORM: return &rgba8;
    case DXGI_FORMAT_R32_FLOAT: return &r32f;
    case DXGI_FORMAT_R32_UINT: return &r32ui;
    case DXGI_FORMAT_R16_FLOAT: return &r16f;
    case DXGI_FORMAT_R8_UNORM: return &r8;
    case DXGI_FORMAT_R24G8_TYPELESS:
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
    case DXGI_FORMAT_R24_UNORM_X8_TYPELESS: return &d24s8;
    default: return nullptr;
  }
}

bool VertexFormatOf(Format format, GlVertexFormat& out) {
  switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT: out = {4, GL_FLOAT, GL_FALSE, false}; return true;
    case DXGI_FORMAT_R32G32B32_FLOAT: out = {3, GL_FLOAT, GL_FALSE, false}; return true;
    case DXGI_FORMAT_R32G32_FLOAT: out = {2, GL_FLOAT, GL_FALSE, false}; return true;
    case DXGI_FORMAT_R32_FLOAT: out = {1, GL_FLOAT, GL_FALSE, false}; return true;
    case DXGI_FORMAT_R8G8B8A8_UNORM: out = {4, GL_UNSIGNED_BYTE, GL_TRUE, false}; return true;
    case DXGI_FORMAT_R32_UINT: out = {1, GL_UNSIGNED_INT, GL_FALSE, true}; return true;
    default: return false;
  }
}

}  // namespace kelv::gpu
