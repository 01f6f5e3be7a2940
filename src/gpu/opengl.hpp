#pragma once
// What the GPU layer's sources share about OpenGL: its headers (or, on Windows, the function
// pointers standing in for them), every translation of a Direct3D value into OpenGL's terms
// (gl_translate.cpp) and a few questions to the driver (opengl.cpp). Not for use outside the layer.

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

#include <vector>

#include "gpu/types.hpp"
#include "shader_format/shader_container.hpp"

namespace kelv::gpu {

// ----------------------------------------------------------------------------------------------
// Formats (gl_translate.cpp).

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

// The index type of an index buffer format: 16-bit for DXGI_FORMAT_R16_UINT, 32-bit otherwise.
GLenum GlIndexType(Format format);

// ----------------------------------------------------------------------------------------------
// Draws, shaders and buffers (gl_translate.cpp).

// Whether a topology draws at all: GL_POINTS is 0, the same value as GL_NONE, so GlTopology alone
// cannot tell.
bool KnownTopology(PrimitiveTopology topology);
GLenum GlTopology(PrimitiveTopology topology);

// The primitive a geometry shader must declare as its input to be fed by a topology.
GLenum GeometryInputOf(PrimitiveTopology topology);

// The program object type of a shader stage.
GLenum GlShaderType(ShaderStage stage);

// How a buffer of a usage is stored: its contents can be replaced, and a dynamic one mapped.
GLbitfield GlBufferStorageFlags(Usage usage);

// The access of a dynamic buffer mapped with a map type; 0 for a type that cannot map one.
GLbitfield GlMapAccess(MapType type);

// ----------------------------------------------------------------------------------------------
// State objects (gl_translate.cpp).

GLenum GlBlend(Blend blend);
GLenum GlBlendOp(BlendOp op);
GLenum GlComparison(ComparisonFunc func);
GLboolean GlDepthWriteMask(DepthWriteMask mask);
GLenum GlFillMode(FillMode mode);
GLenum GlCulledFace(CullMode mode);  // of D3D11_CULL_FRONT or D3D11_CULL_BACK
GLenum GlAddressMode(TextureAddressMode mode);

// Sets an OpenGL sampler object's parameters from a sampler description.
void ApplySamplerDesc(GLuint sampler, const SamplerDesc& desc);

// ----------------------------------------------------------------------------------------------
// Questions to the driver (opengl.cpp).

// True (and the error queue emptied) when OpenGL reported an error since the last call.
bool GlFailed();

// The current context's version as major * 10 + minor (45 for 4.5).
int GlVersion();

// True when the current context offers the extension.
bool HasGlExtension(const char* name);

// Queues a timestamp behind the work sent so far in a query object taken from `spare` (made anew
// when it is empty) and returns the query.
GLuint QueueTimestamp(std::vector<GLuint>& spare);

}  // namespace kelv::gpu
