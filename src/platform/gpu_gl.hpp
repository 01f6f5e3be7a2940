#pragma once
// What the GPU layer's sources share about OpenGL: format translation. Not for use outside the layer.

#include <epoxy/gl.h>

#include "platform/gpu_types.hpp"

namespace kelv::platform {

// How a texture format is stored and uploaded.
struct GlTextureFormat {
  GLenum internalFormat = 0;
  GLenum pixelFormat = 0;  // of the data handed to uploads and maps
  GLenum pixelType = 0;
  uint32_t bytesPerPixel = 0;
  bool depth = false;
};

// Null for a format that cannot be a texture here.
const GlTextureFormat* TextureFormatOf(Format format);

// How a vertex attribute of a format is read.
struct GlVertexFormat {
  GLint components = 0;
  GLenum type = 0;
  GLboolean normalized = GL_FALSE;
  bool integer = false;
};

// False for a format that cannot be a vertex attribute here.
bool VertexFormatOf(Format format, GlVertexFormat& out);

}  // namespace kelv::platform

namespace kelv::platform {

// Sets an OpenGL sampler object's parameters from a sampler description.
void ApplySamplerDesc(GLuint sampler, const SamplerDesc& desc);

GLenum GlComparison(ComparisonFunc func);

// True (and the error queue emptied) when OpenGL reported an error since the last call.
bool GlFailed();

}  // namespace kelv::platform
