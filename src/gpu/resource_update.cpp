// Writing resources from the CPU: maps of dynamic buffers and textures, whole replacements of
// default ones, and rebuilding a texture's smaller levels.

#include "gpu/context.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "gpu/opengl.hpp"

namespace kelv::gpu {

// A dynamic buffer is mapped in place, the map type deciding whether the driver hands out fresh
// storage or the buffer as it is (GlMapAccess).
HResult DeviceContext::Map(Buffer* buffer, uint32_t subresource, MapType type, uint32_t,
                           MappedSubresource* mapped) {
  *mapped = MappedSubresource{};
  if (!buffer || subresource != 0 || buffer->_desc.Usage != D3D11_USAGE_DYNAMIC)
    return E_INVALIDARG;
  const GLbitfield access = GlMapAccess(type);
  if (access == 0) return E_INVALIDARG;
  // No scene holds a buffer: llvmpipe reads vertices as the draw is recorded and copies constants
  // into the scene, so neither a map nor an upload of a buffer ends one (EndScene here would
  // hand every few draws to the rasteriser on their own).
  void* data = glMapNamedBufferRange(buffer->_glBuffer, 0, buffer->_desc.ByteWidth, access);
  if (!data) {
    GlFailed();
    return E_FAIL;
  }
  *mapped = MappedSubresource{data, buffer->_desc.ByteWidth, buffer->_desc.ByteWidth};
  return S_OK;
}

// A dynamic texture is written into a CPU copy of its level 0 and uploaded whole at Unmap.
HResult DeviceContext::Map(Texture2D* texture, uint32_t subresource, MapType type, uint32_t,
                           MappedSubresource* mapped) {
  *mapped = MappedSubresource{};
  if (!texture || subresource != 0 || texture->_desc.Usage != D3D11_USAGE_DYNAMIC ||
      type != D3D11_MAP_WRITE_DISCARD)
    return E_INVALIDARG;
  const uint32_t rowPitch = texture->_desc.Width * TextureFormatOf(texture->_desc.Format)->bytesPerPixel;
  texture->_mapped.resize(size_t(rowPitch) * texture->_desc.Height);
  *mapped = MappedSubresource{texture->_mapped.data(), rowPitch,
                              uint32_t(texture->_mapped.size())};
  return S_OK;
}

void DeviceContext::Unmap(Buffer* buffer, uint32_t) {
  if (buffer) glUnmapNamedBuffer(buffer->_glBuffer);
}

void DeviceContext::Unmap(Texture2D* texture, uint32_t) {
  if (!texture || texture->_mapped.empty()) return;
  EndScene();  // the upload waits for scenes reading the texture, as UpdateSubresource does
  const GlTextureFormat* format = TextureFormatOf(texture->_desc.Format);
  glTextureSubImage2D(texture->_glTexture, 0, 0, 0, GLsizei(texture->_desc.Width),
                      GLsizei(texture->_desc.Height), format->pixelFormat, format->pixelType,
                      texture->_mapped.data());
}

void DeviceContext::UpdateSubresource(Buffer* buffer, uint32_t subresource, const void* box,
                                      const void* data, uint32_t, uint32_t) {
  if (!buffer || subresource != 0 || box || buffer->_desc.Usage != D3D11_USAGE_DEFAULT) {
    LOG_WARN << "UpdateSubresource: only whole default buffers can be replaced";
    return;
  }
  glNamedBufferSubData(buffer->_glBuffer, 0, buffer->_desc.ByteWidth, data);
}

void DeviceContext::UpdateSubresource(Texture2D* texture, uint32_t subresource, const void* box,
                                      const void* data, uint32_t rowPitch, uint32_t) {
  if (!texture || subresource >= texture->_mipCount || box ||
      texture->_desc.Usage != D3D11_USAGE_DEFAULT) {
    LOG_WARN << "UpdateSubresource: only whole levels of default textures can be replaced";
    return;
  }
  EndScene();
  const GlTextureFormat* format = TextureFormatOf(texture->_desc.Format);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rowPitch / format->bytesPerPixel));
  glTextureSubImage2D(texture->_glTexture, GLint(subresource), 0, 0,
                      GLsizei(std::max(1u, texture->_desc.Width >> subresource)),
                      GLsizei(std::max(1u, texture->_desc.Height >> subresource)),
                      format->pixelFormat, format->pixelType, data);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// The driver draws each level as a scene of its own, all but the last ended inside the call
// (scene_fences.hpp); nothing generates mips while the demo plays.
void DeviceContext::GenerateMips(ShaderResourceView* view) {
  if (!view) return;
  EndScene();
  glGenerateTextureMipmap(view->_texture->_glTexture);
  EndScene();
}

}  // namespace kelv::gpu
