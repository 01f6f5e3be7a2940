// Direct3D's values in OpenGL's terms: formats, topologies, buffer usages, map types and the fields
// of the state descriptions, each translated in one place so the rest of the layer only asks.

#include <algorithm>

#include "gpu/opengl.hpp"

namespace kelv::gpu {

// ----------------------------------------------------------------------------------------------
// Formats.
uint32_t FormatByteSize(Format format) {
  // Bytes of one element. CreateInputLayout adds this to an element's offset to find where an
  // appended neighbour starts, so each format VertexFormatOf accepts needs its size here too.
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
    // Zero means the format has no size here. CreateInputLayout never adds it, because
    // VertexFormatOf refuses such a format first.
    default: return 0;
  }
}

// The entries are function-local statics, so a returned pointer stays valid for the rest of the
// program and must not be freed. R32G32B32_FLOAT and R16_UINT have a byte size above but no entry
// here: they serve vertex and index data and give null as textures.
const GlTextureFormat* TextureFormatOf(Format format) {
  static const GlTextureFormat rgba32f{GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false};
  static const GlTextureFormat rgba16f{GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false};
  static const GlTextureFormat rg32f{GL_RG32F, GL_RG, GL_FLOAT, 8, false};
  // Three channels packed into one 32-bit word (11 + 11 + 10 bits), hence 4 bytes a pixel although
  // the pixel format is GL_RGB.
  static const GlTextureFormat r11g11b10f{GL_R11F_G11F_B10F, GL_RGB,
                                          GL_UNSIGNED_INT_10F_11F_11F_REV, 4, false};
  static const GlTextureFormat rgba8{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false};
  static const GlTextureFormat r32f{GL_R32F, GL_RED, GL_FLOAT, 4, false};
  // Integer textures need the _INTEGER pixel format: OpenGL rejects an upload that pairs GL_RED
  // with an integer internal format.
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

// Fills out only when it returns true; on false the caller's value is left as it was.
bool VertexFormatOf(Format format, GlVertexFormat& out) {
  switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT: out = {4, GL_FLOAT, GL_FALSE, false}; return true;
    case DXGI_FORMAT_R32G32B32_FLOAT: out = {3, GL_FLOAT, GL_FALSE, false}; return true;
    case DXGI_FORMAT_R32G32_FLOAT: out = {2, GL_FLOAT, GL_FALSE, false}; return true;
    case DXGI_FORMAT_R32_FLOAT: out = {1, GL_FLOAT, GL_FALSE, false}; return true;
    // Normalized, so a byte of 255 reaches the shader as 1.0 and 0 as 0.0.
    case DXGI_FORMAT_R8G8B8A8_UNORM: out = {4, GL_UNSIGNED_BYTE, GL_TRUE, false}; return true;
    // The integer flag sends CreateInputLayout to glVertexArrayAttribIFormat, which hands the
    // shader the bits as a whole number; the plain call would convert 7 to 7.0.
    case DXGI_FORMAT_R32_UINT: out = {1, GL_UNSIGNED_INT, GL_FALSE, true}; return true;
    default: return false;
  }
}

GLenum GlIndexType(Format format) {
  return format == DXGI_FORMAT_R16_UINT ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
}

// ----------------------------------------------------------------------------------------------
// Draws, shaders and buffers.
bool KnownTopology(PrimitiveTopology topology) {
  // Relies on the five supported topologies having consecutive values, 1 for the point list to 5
  // for the triangle strip. The undefined topology (0) and the adjacency ones (10 and up) fall
  // outside.
  return topology >= D3D11_PRIMITIVE_TOPOLOGY_POINTLIST && topology <= D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP;
}

GLenum GlTopology(PrimitiveTopology topology) {
  switch (topology) {
    case D3D11_PRIMITIVE_TOPOLOGY_POINTLIST: return GL_POINTS;
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST: return GL_LINES;
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP: return GL_LINE_STRIP;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST: return GL_TRIANGLES;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    default: return GL_NONE;
  }
}

// A geometry shader sees single primitives, so a strip and a list need the same input: a line
// strip of 4 vertices simply arrives as 3 separate lines. Both triangle topologies take the
// default.
GLenum GeometryInputOf(PrimitiveTopology topology) {
  switch (topology) {
    case D3D11_PRIMITIVE_TOPOLOGY_POINTLIST: return GL_POINTS;
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST:
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP: return GL_LINES;
    default: return GL_TRIANGLES;
  }
}

GLenum GlShaderType(ShaderStage stage) {
  switch (stage) {
    case ShaderStage::Vertex: return GL_VERTEX_SHADER;
    case ShaderStage::Pixel: return GL_FRAGMENT_SHADER;
    case ShaderStage::Geometry: return GL_GEOMETRY_SHADER;
    case ShaderStage::Compute: return GL_COMPUTE_SHADER;
  }
  return GL_NONE;
}

GLbitfield GlBufferStorageFlags(Usage usage) {
  // These flags belong to immutable storage and cannot change after creation. Without
  // GL_DYNAMIC_STORAGE_BIT, glNamedBufferSubData would be refused; without GL_MAP_WRITE_BIT, so
  // would both accesses that GlMapAccess returns. No usage gets read mapping.
  return GL_DYNAMIC_STORAGE_BIT | (usage == D3D11_USAGE_DYNAMIC ? GL_MAP_WRITE_BIT : 0);
}

// Write-discard invalidates the whole buffer, so the driver hands out storage no pending draw
// reads (it renames or waits); no-overwrite maps without any wait and keeps the contents.
GLbitfield GlMapAccess(MapType type) {
  switch (type) {
    case D3D11_MAP_WRITE_DISCARD: return GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
    // Since nothing waits here, the caller must write only to ranges that no queued draw still
    // reads.
    case D3D11_MAP_WRITE_NO_OVERWRITE: return GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    default: return 0;
  }
}

// ----------------------------------------------------------------------------------------------
// State objects.
GLenum GlBlend(Blend blend) {
  // The factors map one to one. D3D11_BLEND_ONE has no case of its own and takes the default, as
  // does a value not listed, such as the dual-source factors.
  switch (blend) {
    case D3D11_BLEND_ZERO: return GL_ZERO;
    case D3D11_BLEND_SRC_COLOR: return GL_SRC_COLOR;
    case D3D11_BLEND_INV_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3D11_BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
    case D3D11_BLEND_INV_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3D11_BLEND_DEST_ALPHA: return GL_DST_ALPHA;
    case D3D11_BLEND_INV_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3D11_BLEND_DEST_COLOR: return GL_DST_COLOR;
    case D3D11_BLEND_INV_DEST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    // For the colour channels this factor is min(source alpha, 1 - destination alpha): with 0.7
    // and 0.6 it is 0.4. For alpha it is 1.
    case D3D11_BLEND_SRC_ALPHA_SAT: return GL_SRC_ALPHA_SATURATE;
    // The constant is context state set with glBlendColor, not part of the factor itself.
    case D3D11_BLEND_BLEND_FACTOR: return GL_CONSTANT_COLOR;
    case D3D11_BLEND_INV_BLEND_FACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

GLenum GlBlendOp(BlendOp op) {
  // GL_FUNC_SUBTRACT is source minus destination and the reverse form is destination minus source,
  // each after the factors are applied. GL_MIN and GL_MAX ignore the factors.
  switch (op) {
    case D3D11_BLEND_OP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3D11_BLEND_OP_REV_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3D11_BLEND_OP_MIN: return GL_MIN;
    case D3D11_BLEND_OP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum GlComparison(ComparisonFunc func) {
  // Serves sampler comparisons in ApplySamplerDesc. The default covers D3D11_COMPARISON_ALWAYS and
  // also a value of 0 from a description never filled in, so an unknown function lets everything
  // pass instead of rejecting it.
  switch (func) {
    case D3D11_COMPARISON_NEVER: return GL_NEVER;
    case D3D11_COMPARISON_LESS: return GL_LESS;
    case D3D11_COMPARISON_EQUAL: return GL_EQUAL;
    case D3D11_COMPARISON_LESS_EQUAL: return GL_LEQUAL;
    case D3D11_COMPARISON_GREATER: return GL_GREATER;
    case D3D11_COMPARISON_NOT_EQUAL: return GL_NOTEQUAL;
    case D3D11_COMPARISON_GREATER_EQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLboolean GlDepthWriteMask(DepthWriteMask mask) {
  return mask == D3D11_DEPTH_WRITE_MASK_ALL ? GL_TRUE : GL_FALSE;
}

GLenum GlFillMode(FillMode mode) { return mode == D3D11_FILL_WIREFRAME ? GL_LINE : GL_FILL; }

// D3D11_CULL_NONE would come back as GL_BACK, so a caller has to deal with it first by disabling
// GL_CULL_FACE.
GLenum GlCulledFace(CullMode mode) { return mode == D3D11_CULL_FRONT ? GL_FRONT : GL_BACK; }

GLenum GlAddressMode(TextureAddressMode mode) {
  switch (mode) {
    case D3D11_TEXTURE_ADDRESS_WRAP: return GL_REPEAT;
    case D3D11_TEXTURE_ADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3D11_TEXTURE_ADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    // Mirrors once around zero, then clamps: a coordinate of -0.25 reads at 0.25, while -3 reads
    // the edge at 1.
    case D3D11_TEXTURE_ADDRESS_MIRROR_ONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_CLAMP_TO_EDGE;
  }
}

// Sets each parameter explicitly except anisotropy and comparison, which keep the sampler's
// defaults (1 and off) unless their filter bits are set. It therefore expects a freshly made
// sampler, as CreateSamplerState gives it. It reports nothing itself; the caller checks GlFailed.
void ApplySamplerDesc(GLuint sampler, const SamplerDesc& desc) {
  // Direct3D packs the filter as bits: mip linear 0x1, magnify linear 0x4, minify linear 0x10,
  // anisotropic 0x40, comparison 0x80.
  const uint32_t filter = desc.Filter;
  // For example, 0x15 sets all three and gives trilinear filtering, while 0x14 leaves mip linear
  // clear and gives GL_LINEAR_MIPMAP_NEAREST. The anisotropic filter 0x55 contains 0x15, so it has
  // a trilinear base.
  const bool mipLinear = filter & 0x1, magLinear = filter & 0x4, minLinear = filter & 0x10;
  // OpenGL joins the minify and mip choices in one value, while magnifying has no mip part. A
  // mipmapped variant is picked in all four cases, so a texture must have a complete mip chain
  // within its level range to be sampled.
  const GLenum minFilter = minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                     : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(GlAddressMode(desc.AddressU)));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(GlAddressMode(desc.AddressV)));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(GlAddressMode(desc.AddressW)));
  glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, desc.MipLODBias);
  glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, desc.MinLOD);
  glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, desc.MaxLOD);
  glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, desc.BorderColor);
  // Anisotropy became core only in OpenGL 4.6, so a 4.5 context needs one of the extensions.
  // Without them the sampler stays trilinear. The bit is tested first because HasGlExtension walks
  // the driver's whole list.
  if ((filter & 0x40) && (HasGlExtension("GL_ARB_texture_filter_anisotropic") ||
                          HasGlExtension("GL_EXT_texture_filter_anisotropic"))) {
    // OpenGL raises an error for a value below 1, which would make CreateSamplerState fail. So 0
    // becomes 1, 8 stays 8 and 64 becomes 16, the most Direct3D 11 allows.
    const float anisotropy = float(std::clamp<uint32_t>(desc.MaxAnisotropy, 1, 16));
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
  }
  // With comparison on, a lookup returns the result of testing the shader's reference value
  // against the stored depth, not the depth itself. Shadow samplers in GLSL depend on this.
  if (filter & 0x80) {
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, GLint(GlComparison(desc.ComparisonFunc)));
  }
}

}  // namespace kelv::gpu
