#pragma once
// What the GPU layer's sources share about OpenGL: format translation. Not for use outside the layer.

#if defined(_WIN32)
// opengl32 exports OpenGL 1.1 only, so on Windows every function the layer calls is a pointer of
// this namespace, loaded when the context is made (gl_context_win32.cpp) and named as OpenGL names
// the function, so the calls read the same on both systems. APIENTRY is set here so the header
// does not pull in <windows.h> and its macros.
#ifndef APIENTRY
#define APIENTRY __stdcall
#endif
#include <GL/glcorearb.h>
#define GLAPIENTRY APIENTRY
namespace kelv::gpu {
#define ORVANE_GL_FUNCTION(name, type) extern type name;
#include "gpu/gl_functions.inc"
#undef ORVANE_GL_FUNCTION
}  // namespace kelv::gpu
#else
#include <epoxy/gl.h>  // libepoxy resolves the functions on Linux
#endif

#include "gpu/types.hpp"

namespace kelv::gpu {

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

}  // namespace kelv::gpu

namespace kelv::gpu {

// Sets an OpenGL sampler object's parameters from a sampler description.
void ApplySamplerDesc(GLuint sampler, const SamplerDesc& desc);

GLenum GlComparison(ComparisonFunc func);

// True (and the error queue emptied) when OpenGL reported an error since the last call.
bool GlFailed();

// The current context's version as major * 10 + minor (45 for 4.5).
int GlVersion();

// True when the current context offers the extension.
bool HasGlExtension(const char* name);

}  // namespace kelv::gpu
