#include "gpu/context.hpp"

#include <algorithm>
#include <string>

#include "core/log.hpp"
#include "gpu/opengl.hpp"

namespace kelv::gpu {

namespace {

constexpr uint32_t VERTEX = uint32_t(ShaderStage::Vertex);
constexpr uint32_t PIXEL = uint32_t(ShaderStage::Pixel);
constexpr uint32_t GEOMETRY = uint32_t(ShaderStage::Geometry);
constexpr uint32_t COMPUTE = uint32_t(ShaderStage::Compute);

GLenum GlBlend(Blend blend) {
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
    case D3D11_BLEND_SRC_ALPHA_SAT: return GL_SRC_ALPHA_SATURATE;
    case D3D11_BLEND_BLEND_FACTOR: return GL_CONSTANT_COLOR;
    case D3D11_BLEND_INV_BLEND_FACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

GLenum GlBlendOp(BlendOp op) {
  switch (op) {
    case D3D11_BLEND_OP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3D11_BLEND_OP_REV_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3D11_BLEND_OP_MIN: return GL_MIN;
    case D3D11_BLEND_OP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// GL_POINTS is 0, the same value as GL_NONE: ask KnownTopology whether a topology draws at all.
bool KnownTopology(PrimitiveTopology topology) {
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

// The primitive a geometry shader must declare as its input to be fed by a topology.
GLenum GeometryInputOf(PrimitiveTopology topology) {
  switch (topology) {
    case D3D11_PRIMITIVE_TOPOLOGY_POINTLIST: return GL_POINTS;
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST:
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP: return GL_LINES;
    default: return GL_TRIANGLES;
  }
}

const char* PrimitiveName(GLenum primitive) {
  switch (primitive) {
    case GL_POINTS: return "points";
    case GL_LINES: return "lines";
    case GL_LINES_ADJACENCY: return "lines with adjacency";
    case GL_TRIANGLES: return "triangles";
    case GL_TRIANGLES_ADJACENCY: return "triangles with adjacency";
    default: return "an unknown primitive";
  }
}

const BlendDesc DEFAULT_BLEND{};
const DepthStencilDesc DEFAULT_DEPTH_STENCIL{};
const RasterizerDesc DEFAULT_RASTERIZER{};

}  // namespace

DeviceContext::GlState::GlState() {
  std::fill(std::begin(programs), std::end(programs), UNKNOWN);
  std::fill(std::begin(uniformBuffers), std::end(uniformBuffers), UNKNOWN);
  std::fill(std::begin(textures), std::end(textures), UNKNOWN);
  std::fill(std::begin(samplers), std::end(samplers), UNKNOWN);
}

DeviceContext::DeviceContext(Device* device) : _device(device) {
  glCreateProgramPipelines(1, &_pipeline);
  glCreateVertexArrays(1, &_emptyVertexArray);
  glCreateFramebuffers(1, &_drawFramebuffer);
  glCreateFramebuffers(1, &_clearFramebuffer);
  glCreateSamplers(1, &_defaultSampler);
  ApplySamplerDesc(_defaultSampler, SamplerDesc{});
}

DeviceContext::~DeviceContext() {
  glDeleteQueries(GLsizei(_freeTimestamps.size()), _freeTimestamps.data());
  glDeleteProgramPipelines(1, &_pipeline);
  glDeleteVertexArrays(1, &_emptyVertexArray);
  glDeleteFramebuffers(1, &_drawFramebuffer);
  glDeleteFramebuffers(1, &_clearFramebuffer);
  glDeleteSamplers(1, &_defaultSampler);
}

// ----------------------------------------------------------------------------------------------
// Input assembly.
void DeviceContext::IASetInputLayout(InputLayout* layout) { _inputLayout = layout; }

void DeviceContext::IASetVertexBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers,
                                       const uint32_t* strides, const uint32_t* offsets) {
  for (uint32_t i = 0; i < count && startSlot + i < MAX_VERTEX_BUFFERS; ++i) {
    _vertexBuffers[startSlot + i] = buffers ? buffers[i] : nullptr;
    _strides[startSlot + i] = strides ? strides[i] : 0;
    _offsets[startSlot + i] = offsets ? offsets[i] : 0;
  }
}

void DeviceContext::IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset) {
  _indexBuffer = buffer;
  _indexFormat = format;
  _indexOffset = offset;
}

void DeviceContext::IASetPrimitiveTopology(PrimitiveTopology topology) { _topology = topology; }

// ----------------------------------------------------------------------------------------------
// Per-stage bindings.
void DeviceContext::SetShader(ShaderStage stage, Shader* shader) {
  _stages[uint32_t(stage)].shader = shader;
}

void DeviceContext::SetConstantBuffers(ShaderStage stage, uint32_t start, uint32_t count,
                                       Buffer* const* buffers) {
  StageBindings& bindings = _stages[uint32_t(stage)];
  for (uint32_t i = 0; i < count && start + i < MAX_CONSTANT_BUFFERS; ++i)
    bindings.constantBuffers[start + i] = buffers ? buffers[i] : nullptr;
}

void DeviceContext::SetShaderResources(ShaderStage stage, uint32_t start, uint32_t count,
                                       ShaderResourceView* const* views) {
  StageBindings& bindings = _stages[uint32_t(stage)];
  for (uint32_t i = 0; i < count && start + i < MAX_SHADER_RESOURCES; ++i)
    bindings.resources[start + i] = views ? views[i] : nullptr;
}

void DeviceContext::SetSamplers(ShaderStage stage, uint32_t start, uint32_t count,
                                SamplerState* const* samplers) {
  StageBindings& bindings = _stages[uint32_t(stage)];
  for (uint32_t i = 0; i < count && start + i < MAX_SAMPLERS; ++i)
    bindings.samplers[start + i] = samplers ? samplers[i] : nullptr;
}

void DeviceContext::VSSetShader(VertexShader* s, void* const*, uint32_t) { SetShader(ShaderStage::Vertex, s); }
void DeviceContext::PSSetShader(PixelShader* s, void* const*, uint32_t) { SetShader(ShaderStage::Pixel, s); }
void DeviceContext::GSSetShader(GeometryShader* s, void* const*, uint32_t) { SetShader(ShaderStage::Geometry, s); }
void DeviceContext::CSSetShader(ComputeShader* s, void* const*, uint32_t) { SetShader(ShaderStage::Compute, s); }

void DeviceContext::VSSetConstantBuffers(uint32_t start, uint32_t count, Buffer* const* buffers) {
  SetConstantBuffers(ShaderStage::Vertex, start, count, buffers);
}
void DeviceContext::PSSetConstantBuffers(uint32_t start, uint32_t count, Buffer* const* buffers) {
  SetConstantBuffers(ShaderStage::Pixel, start, count, buffers);
}
void DeviceContext::GSSetConstantBuffers(uint32_t start, uint32_t count, Buffer* const* buffers) {
  SetConstantBuffers(ShaderStage::Geometry, start, count, buffers);
}
void DeviceContext::CSSetConstantBuffers(uint32_t start, uint32_t count, Buffer* const* buffers) {
  SetConstantBuffers(ShaderStage::Compute, start, count, buffers);
}

void DeviceContext::VSSetShaderResources(uint32_t start, uint32_t count,
                                         ShaderResourceView* const* views) {
  SetShaderResources(ShaderStage::Vertex, start, count, views);
}
void DeviceContext::PSSetShaderResources(uint32_t start, uint32_t count,
                                         ShaderResourceView* const* views) {
  SetShaderResources(ShaderStage::Pixel, start, count, views);
}
void DeviceContext::GSSetShaderResources(uint32_t start, uint32_t count,
                                         ShaderResourceView* const* views) {
  SetShaderResources(ShaderStage::Geometry, start, count, views);
}
void DeviceContext::CSSetShaderResources(uint32_t start, uint32_t count,
                                         ShaderResourceView* const* views) {
  SetShaderResources(ShaderStage::Compute, start, count, views);
}

void DeviceContext::VSSetSamplers(uint32_t start, uint32_t count, SamplerState* const* samplers) {
  SetSamplers(ShaderStage::Vertex, start, count, samplers);
}
void DeviceContext::PSSetSamplers(uint32_t start, uint32_t count, SamplerState* const* samplers) {
  SetSamplers(ShaderStage::Pixel, start, count, samplers);
}
void DeviceContext::GSSetSamplers(uint32_t start, uint32_t count, SamplerState* const* samplers) {
  SetSamplers(ShaderStage::Geometry, start, count, samplers);
}
void DeviceContext::CSSetSamplers(uint32_t start, uint32_t count, SamplerState* const* samplers) {
  SetSamplers(ShaderStage::Compute, start, count, samplers);
}

void DeviceContext::CSSetUnorderedAccessViews(uint32_t start, uint32_t count,
                                              UnorderedAccessView* const* views,
                                              const uint32_t*) {
  for (uint32_t i = 0; i < count && start + i < MAX_UNORDERED_ACCESS_VIEWS; ++i)
    _unorderedAccessViews[start + i] = views ? views[i] : nullptr;
}

// ----------------------------------------------------------------------------------------------
// Output merger and rasteriser: remembered here, handed to OpenGL at each draw.
void DeviceContext::OMSetRenderTargets(uint32_t count, RenderTargetView* const* views,
                                       DepthStencilView* depthView) {
  _renderTargetCount = std::min(count, MAX_RENDER_TARGETS);
  GLenum drawBuffers[MAX_RENDER_TARGETS];
  for (uint32_t i = 0; i < MAX_RENDER_TARGETS; ++i) {
    RenderTargetView* view = i < _renderTargetCount && views ? views[i] : nullptr;
    _renderTargets[i] = view;
    const GLuint texture = view ? view->_texture->_glTexture : 0;
    const GLint level = view ? GLint(view->_desc.Texture2D.MipSlice) : 0;
    glNamedFramebufferTexture(_drawFramebuffer, GL_COLOR_ATTACHMENT0 + i, texture, level);
    drawBuffers[i] = view ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
  }
  glNamedFramebufferDrawBuffers(_drawFramebuffer, MAX_RENDER_TARGETS, drawBuffers);
  _depthView = depthView;
  glNamedFramebufferTexture(_drawFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT,
                            depthView ? depthView->_texture->_glTexture : 0,
                            depthView ? GLint(depthView->_desc.Texture2D.MipSlice) : 0);
}

void DeviceContext::OMSetBlendState(BlendState* state, const float blendFactor[4], uint32_t) {
  _blendState = state;
  for (int i = 0; i < 4; ++i) _blendFactor[i] = blendFactor ? blendFactor[i] : 1.0f;
}

void DeviceContext::OMSetDepthStencilState(DepthStencilState* state, uint32_t) {
  _depthStencilState = state;
}

void DeviceContext::RSSetState(RasterizerState* state) { _rasterizerState = state; }

void DeviceContext::RSSetViewports(uint32_t count, const Viewport* viewports) {
  _viewportCount = std::min(count, MAX_VIEWPORTS);
  for (uint32_t i = 0; i < _viewportCount; ++i) _viewports[i] = viewports[i];
}

// ----------------------------------------------------------------------------------------------
// Clears go through a framebuffer of their own with every write mask open; the next draw sets the
// masks of its own state again.
void DeviceContext::ClearRenderTargetView(RenderTargetView* view, const float color[4]) {
  if (!view) return;
  glNamedFramebufferTexture(_clearFramebuffer, GL_COLOR_ATTACHMENT0, view->_texture->_glTexture,
                            GLint(view->_desc.Texture2D.MipSlice));
  glNamedFramebufferDrawBuffer(_clearFramebuffer, GL_COLOR_ATTACHMENT0);
  glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  _gl.blendKnown = false;  // the write mask of target 0 is the blend state's again at the next draw
  glClearNamedFramebufferfv(_clearFramebuffer, GL_COLOR, 0, color);
  glNamedFramebufferTexture(_clearFramebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
}

void DeviceContext::ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth,
                                          uint8_t stencil) {
  if (!view) return;
  glNamedFramebufferTexture(_clearFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT,
                            view->_texture->_glTexture, GLint(view->_desc.Texture2D.MipSlice));
  glNamedFramebufferDrawBuffer(_clearFramebuffer, GL_NONE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  _gl.depthKnown = false;  // so is the depth write mask
  const GLint stencilValue = stencil;
  if ((clearFlags & D3D11_CLEAR_DEPTH) && (clearFlags & D3D11_CLEAR_STENCIL))
    glClearNamedFramebufferfi(_clearFramebuffer, GL_DEPTH_STENCIL, 0, depth, stencilValue);
  else if (clearFlags & D3D11_CLEAR_DEPTH)
    glClearNamedFramebufferfv(_clearFramebuffer, GL_DEPTH, 0, &depth);
  else if (clearFlags & D3D11_CLEAR_STENCIL)
    glClearNamedFramebufferiv(_clearFramebuffer, GL_STENCIL, 0, &stencilValue);
  glNamedFramebufferTexture(_clearFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
}

// ----------------------------------------------------------------------------------------------
// Mapping. Write-discard invalidates the whole buffer, so the driver hands out storage no pending
// draw reads (it renames or waits); no-overwrite maps without any wait and keeps the contents.
HResult DeviceContext::Map(Buffer* buffer, uint32_t subresource, MapType type, uint32_t,
                           MappedSubresource* mapped) {
  *mapped = MappedSubresource{};
  if (!buffer || subresource != 0 || buffer->_desc.Usage != D3D11_USAGE_DYNAMIC)
    return E_INVALIDARG;
  GLbitfield access = GL_MAP_WRITE_BIT;
  if (type == D3D11_MAP_WRITE_DISCARD)
    access |= GL_MAP_INVALIDATE_BUFFER_BIT;
  else if (type == D3D11_MAP_WRITE_NO_OVERWRITE)
    access |= GL_MAP_UNSYNCHRONIZED_BIT;
  else
    return E_INVALIDARG;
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
  const GlTextureFormat* format = TextureFormatOf(texture->_desc.Format);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rowPitch / format->bytesPerPixel));
  glTextureSubImage2D(texture->_glTexture, GLint(subresource), 0, 0,
                      GLsizei(std::max(1u, texture->_desc.Width >> subresource)),
                      GLsizei(std::max(1u, texture->_desc.Height >> subresource)),
                      format->pixelFormat, format->pixelType, data);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// ----------------------------------------------------------------------------------------------
// Resources of one stage's shader, each to the OpenGL binding point its container names. A point
// that already holds the same object is left alone.
void DeviceContext::ApplyResources(ShaderStage stage) {
  const StageBindings& bindings = _stages[uint32_t(stage)];
  if (!bindings.shader) return;
  // True when the point must be (re)bound to value; remembers value as bound.
  auto changes = [](uint32_t* cache, uint32_t point, uint32_t value) {
    if (point >= GL_BINDINGS) return true;
    const bool changed = cache[point] != value;
    cache[point] = value;
    return changed;
  };
  for (const ShaderBinding& binding : bindings.shader->_bindings) {
    const uint32_t point = binding.glBinding;
    switch (binding.kind) {
      case BindingKind::ConstantBuffer: {
        Buffer* buffer = binding.slot < MAX_CONSTANT_BUFFERS ? bindings.constantBuffers[binding.slot] : nullptr;
        const GLuint name = buffer ? buffer->_glBuffer : 0;
        if (changes(_gl.uniformBuffers, point, name)) glBindBufferBase(GL_UNIFORM_BUFFER, point, name);
        break;
      }
      case BindingKind::SampledTexture:
      case BindingKind::LoadedTexture: {
        ShaderResourceView* view = binding.slot < MAX_SHADER_RESOURCES ? bindings.resources[binding.slot] : nullptr;
        SamplerState* sampler = binding.kind == BindingKind::SampledTexture && binding.samplerSlot < MAX_SAMPLERS
                                    ? bindings.samplers[binding.samplerSlot]
                                    : nullptr;
        const GLuint texture = view ? view->_texture->_glTexture : 0;
        const GLuint samplerName = sampler ? sampler->_glSampler : _defaultSampler;
        if (changes(_gl.textures, point, texture)) glBindTextureUnit(point, texture);
        if (changes(_gl.samplers, point, samplerName)) glBindSampler(point, samplerName);
        break;
      }
      case BindingKind::Image: {
        UnorderedAccessView* view =
            binding.slot < MAX_UNORDERED_ACCESS_VIEWS ? _unorderedAccessViews[binding.slot] : nullptr;
        const ImageBinding image =
            view ? ImageBinding{view->_texture->_glTexture, GLint(view->_desc.Texture2D.MipSlice),
                                TextureFormatOf(view->_texture->_desc.Format)->internalFormat}
                 : ImageBinding{0, 0, GL_RGBA8};
        if (point < GL_BINDINGS && _gl.images[point] == image) break;
        if (point < GL_BINDINGS) _gl.images[point] = image;
        glBindImageTexture(point, image.texture, image.level, GL_FALSE, 0, GL_READ_WRITE, image.format);
        break;
      }
    }
  }
}

// The program pipeline of the bound stages. No program is ever left in use by glUseProgram outside
// a dispatch, so the pipeline stays the one that draws.
void DeviceContext::ApplyPrograms(const Shader* vs, const Shader* gs, const Shader* ps) {
  const GLuint programs[3] = {vs->_glProgram, gs ? gs->_glProgram : 0, ps ? ps->_glProgram : 0};
  const GLbitfield stages[3] = {GL_VERTEX_SHADER_BIT, GL_GEOMETRY_SHADER_BIT, GL_FRAGMENT_SHADER_BIT};
  if (!_gl.pipelineBound) {
    glUseProgram(0);
    glBindProgramPipeline(_pipeline);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _drawFramebuffer);
    _gl.pipelineBound = true;
  }
  for (int i = 0; i < 3; ++i) {
    if (_gl.programs[i] == programs[i]) continue;
    glUseProgramStages(_pipeline, stages[i], programs[i]);
    _gl.programs[i] = programs[i];
  }
}

// The vertex array of the bound input layout, holding the bound vertex and index buffers. Each
// vertex array keeps its buffers as its own state, so only what differs from last time is set.
void DeviceContext::ApplyVertexArray() {
  const GLuint vertexArray = _inputLayout ? _inputLayout->_glVertexArray : _emptyVertexArray;
  VertexBufferBindings wanted;
  for (uint32_t slot = 0; slot < MAX_VERTEX_BUFFERS; ++slot) {
    wanted.buffers[slot] = _vertexBuffers[slot] ? _vertexBuffers[slot]->_glBuffer : 0;
    wanted.offsets[slot] = _offsets[slot];
    wanted.strides[slot] = _strides[slot];
  }
  wanted.elements = _indexBuffer ? _indexBuffer->_glBuffer : 0;
  auto [held, added] = _vertexArrayBindings.try_emplace(vertexArray);
  if (added || held->second != wanted) {
    for (GLuint slot = 0; slot < MAX_VERTEX_BUFFERS; ++slot) {
      glVertexArrayVertexBuffer(vertexArray, slot, wanted.buffers[slot], GLintptr(wanted.offsets[slot]),
                                GLsizei(wanted.strides[slot]));
    }
    glVertexArrayElementBuffer(vertexArray, wanted.elements);
    held->second = wanted;
  }
  if (_gl.vertexArray != vertexArray) {
    glBindVertexArray(vertexArray);
    _gl.vertexArray = vertexArray;
  }
}

void DeviceContext::ApplyBlendState() {
  if (_gl.blendKnown && _gl.blend == _blendState && std::equal(_blendFactor, _blendFactor + 4, _gl.blendFactor))
    return;
  _gl.blendKnown = true;
  _gl.blend = _blendState;
  std::copy(_blendFactor, _blendFactor + 4, _gl.blendFactor);

  const BlendDesc& blend = _blendState ? _blendState->_desc : DEFAULT_BLEND;
  glBlendColor(_blendFactor[0], _blendFactor[1], _blendFactor[2], _blendFactor[3]);
  if (blend.AlphaToCoverageEnable) glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  else glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  for (GLuint i = 0; i < MAX_RENDER_TARGETS; ++i) {
    const RenderTargetBlendDesc& target = blend.RenderTarget[blend.IndependentBlendEnable ? i : 0];
    if (target.BlendEnable) {
      glEnablei(GL_BLEND, i);
      glBlendFuncSeparatei(i, GlBlend(target.SrcBlend), GlBlend(target.DestBlend),
                           GlBlend(target.SrcBlendAlpha), GlBlend(target.DestBlendAlpha));
      glBlendEquationSeparatei(i, GlBlendOp(target.BlendOp), GlBlendOp(target.BlendOpAlpha));
    } else {
      glDisablei(GL_BLEND, i);
    }
    const uint8_t mask = target.RenderTargetWriteMask;
    glColorMaski(i, mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
  }
}

void DeviceContext::ApplyDepthStencilState() {
  if (_gl.depthKnown && _gl.depthStencil == _depthStencilState) return;
  _gl.depthKnown = true;
  _gl.depthStencil = _depthStencilState;

  const DepthStencilDesc& depth = _depthStencilState ? _depthStencilState->_desc : DEFAULT_DEPTH_STENCIL;
  if (depth.DepthEnable) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GlComparison(depth.DepthFunc));
    glDepthMask(depth.DepthWriteMask == D3D11_DEPTH_WRITE_MASK_ALL ? GL_TRUE : GL_FALSE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDisable(GL_STENCIL_TEST);
}

void DeviceContext::ApplyRasterizerState() {
  if (_gl.rasterizerKnown && _gl.rasterizer == _rasterizerState) return;
  _gl.rasterizerKnown = true;
  _gl.rasterizer = _rasterizerState;

  const RasterizerDesc& raster = _rasterizerState ? _rasterizerState->_desc : DEFAULT_RASTERIZER;
  glPolygonMode(GL_FRONT_AND_BACK, raster.FillMode == D3D11_FILL_WIREFRAME ? GL_LINE : GL_FILL);
  if (raster.CullMode == D3D11_CULL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(raster.CullMode == D3D11_CULL_FRONT ? GL_FRONT : GL_BACK);
  }
  // The upper-left origin keeps OpenGL's winding as seen on screen, so the names carry over.
  glFrontFace(raster.FrontCounterClockwise ? GL_CCW : GL_CW);
  if (raster.DepthClipEnable) glDisable(GL_DEPTH_CLAMP);
  else glEnable(GL_DEPTH_CLAMP);
  if (raster.DepthBias != 0 || raster.SlopeScaledDepthBias != 0.0f) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(raster.SlopeScaledDepthBias, float(raster.DepthBias));
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
}

void DeviceContext::ApplyViewports() {
  if (_gl.viewportsKnown && _gl.viewportCount == _viewportCount &&
      std::equal(_viewports, _viewports + _viewportCount, _gl.viewports))
    return;
  _gl.viewportsKnown = true;
  _gl.viewportCount = _viewportCount;
  std::copy(_viewports, _viewports + _viewportCount, _gl.viewports);
  for (GLuint i = 0; i < _viewportCount; ++i) {
    const Viewport& v = _viewports[i];
    glViewportIndexedf(i, v.TopLeftX, v.TopLeftY, v.Width, v.Height);
    glDepthRangeIndexed(i, v.MinDepth, v.MaxDepth);
  }
}

bool DeviceContext::PrepareDraw() {
  Shader* vs = _stages[VERTEX].shader;
  if (!vs || !KnownTopology(_topology)) return false;  // nothing Direct3D would draw
  // Without a colour or depth target the draw has nowhere to go (OpenGL would report an
  // incomplete framebuffer instead).
  if (!_depthView && std::none_of(_renderTargets, _renderTargets + MAX_RENDER_TARGETS,
                                  [](const RenderTargetView* view) { return view != nullptr; })) {
    return false;
  }
  Shader* gs = _stages[GEOMETRY].shader;
  Shader* ps = _stages[PIXEL].shader;
  ApplyPrograms(vs, gs, ps);
  if (!PipelineUsable(vs, gs, ps)) return false;
  ApplyVertexArray();
  ApplyBlendState();
  ApplyDepthStencilState();
  ApplyRasterizerState();
  ApplyViewports();
  ApplyResources(ShaderStage::Vertex);
  ApplyResources(ShaderStage::Geometry);
  ApplyResources(ShaderStage::Pixel);
  return true;
}

// Separable programs are linked one by one, so how they fit together is only checked at a draw: two
// stages sampling one texture unit as different targets, a geometry shader fed another primitive
// than it takes (and, on drivers that compare them strictly, stage interfaces that do not match)
// make OpenGL refuse the draw. Validation names the reason; without it the only trace would be an
// error per draw, or nothing on the screen.
bool DeviceContext::PipelineUsable(const Shader* vs, const Shader* gs, const Shader* ps) {
  const PipelineKey key{vs, gs, ps, _topology};
  if (key == _lastPipeline) return _lastPipelineUsable;
  _lastPipeline = key;
  const auto [checked, added] = _checkedPipelines.try_emplace(key, true);
  if (!added) return _lastPipelineUsable = checked->second;
  _lastPipelineUsable = true;

  std::string problem;
  if (gs) {
    GLint input = 0;
    glGetProgramiv(gs->_glProgram, GL_GEOMETRY_INPUT_TYPE, &input);
    const GLenum fed = GeometryInputOf(_topology);
    if (GLenum(input) != fed)
      problem = std::string("the geometry shader takes ") + PrimitiveName(GLenum(input)) +
                " but the draw gives " + PrimitiveName(fed);
  }
  if (problem.empty()) {
    glValidateProgramPipeline(_pipeline);
    GLint valid = GL_FALSE;
    glGetProgramPipelineiv(_pipeline, GL_VALIDATE_STATUS, &valid);
    if (!valid) {
      std::string log(4096, '\0');
      GLsizei length = 0;
      glGetProgramPipelineInfoLog(_pipeline, GLsizei(log.size()), &length, log.data());
      log.resize(size_t(length));
      while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
      problem = "the program pipeline does not validate: " + (log.empty() ? "no reason given" : log);
    }
  }
  if (problem.empty()) return true;

  checked->second = _lastPipelineUsable = false;
  _device->CountError();
  LOG_ERROR << "Draws with vertex program " << vs->_glProgram << ", geometry program "
            << (gs ? gs->_glProgram : 0) << ", pixel program " << (ps ? ps->_glProgram : 0)
            << " are skipped: " << problem;
  return false;
}

void DeviceContext::Draw(uint32_t vertexCount, uint32_t startVertex) {
  if (!PrepareDraw()) return;
  glDrawArrays(GlTopology(_topology), GLint(startVertex), GLsizei(vertexCount));
  if (!_passObservers.empty()) {
    PassWrites writes{.shader = _stages[PIXEL].shader, .topology = _topology, .elements = vertexCount};
    ReportWrites(writes);
  }
}

void DeviceContext::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
  if (!_indexBuffer || !PrepareDraw()) return;
  const bool shortIndices = _indexFormat == DXGI_FORMAT_R16_UINT;
  const uintptr_t offset = _indexOffset + uintptr_t(startIndex) * (shortIndices ? 2 : 4);
  glDrawElementsBaseVertex(GlTopology(_topology), GLsizei(indexCount),
                           shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(offset), baseVertex);
  if (!_passObservers.empty()) {
    PassWrites writes{.shader = _stages[PIXEL].shader, .topology = _topology, .elements = indexCount};
    ReportWrites(writes);
  }
}

// Direct3D orders a dispatch's writes before whatever comes next; OpenGL needs a barrier for that.
// The barrier before the dispatch makes draws still in flight finish first: Mesa's llvmpipe can
// otherwise start a compute shader that reads a target while its last tiles are being drawn, and
// the picture then depends on thread timing.
void DeviceContext::Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) {
  Shader* cs = _stages[COMPUTE].shader;
  if (!cs) return;
  glUseProgram(cs->_glProgram);
  ApplyResources(ShaderStage::Compute);
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
  glDispatchCompute(groupsX, groupsY, groupsZ);
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
  glUseProgram(0);
  if (!_passObservers.empty()) {
    PassWrites writes{.shader = cs, .dispatch = true, .elements = groupsX * groupsY * groupsZ};
    ReportWrites(writes);
  }
}

// A draw's colour targets, or the textures a dispatch writes through its unordered-access views.
void DeviceContext::ReportWrites(PassWrites& writes) {
  if (writes.dispatch) {
    for (UnorderedAccessView* view : _unorderedAccessViews) {
      if (view) writes.targets[writes.count++] = view->_texture;
    }
  } else {
    for (uint32_t i = 0; i < _renderTargetCount; ++i) {
      if (_renderTargets[i]) writes.targets[writes.count++] = _renderTargets[i]->_texture;
    }
  }
  for (const auto& [id, observer] : _passObservers) observer(writes);
}

uint32_t DeviceContext::AddPassObserver(std::function<void(const PassWrites&)> observer) {
  _passObservers.emplace_back(_nextPassObserver, std::move(observer));
  return _nextPassObserver++;
}

void DeviceContext::RemovePassObserver(uint32_t id) {
  std::erase_if(_passObservers, [id](const auto& entry) { return entry.first == id; });
}

uint32_t DeviceContext::WriteTimestamp() {
  GLuint query = 0;
  if (_freeTimestamps.empty()) {
    glCreateQueries(GL_TIMESTAMP, 1, &query);
  } else {
    query = _freeTimestamps.back();
    _freeTimestamps.pop_back();
  }
  glQueryCounter(query, GL_TIMESTAMP);
  return query;
}

bool DeviceContext::ReadTimestamp(uint32_t query, uint64_t& nanoseconds, bool wait) {
  if (query == 0 || !glIsQuery(query)) return false;
  GLuint available = GL_FALSE;
  if (!wait) glGetQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
  if (!wait && !available) return false;
  GLuint64 time = 0;
  glGetQueryObjectui64v(query, GL_QUERY_RESULT, &time);
  nanoseconds = time;
  _freeTimestamps.push_back(query);
  return true;
}

void DeviceContext::GenerateMips(ShaderResourceView* view) {
  if (view) glGenerateTextureMipmap(view->_texture->_glTexture);
}

// ----------------------------------------------------------------------------------------------
bool DeviceContext::ReadTexture(Texture2D* texture, std::vector<uint8_t>& rgba8) {
  const GlTextureFormat* format = texture ? TextureFormatOf(texture->_desc.Format) : nullptr;
  if (!format || format->depth || format->pixelFormat == GL_RED_INTEGER) return false;
  rgba8.resize(size_t(texture->_desc.Width) * texture->_desc.Height * 4);
  glGetTextureImage(texture->_glTexture, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(rgba8.size()),
                    rgba8.data());
  return !GlFailed();
}

bool DeviceContext::ReadTexture(Texture2D* texture, std::vector<float>& rgbaFloat) {
  const GlTextureFormat* format = texture ? TextureFormatOf(texture->_desc.Format) : nullptr;
  if (!format || format->depth || format->pixelFormat == GL_RED_INTEGER) return false;
  rgbaFloat.resize(size_t(texture->_desc.Width) * texture->_desc.Height * 4);
  glGetTextureImage(texture->_glTexture, 0, GL_RGBA, GL_FLOAT,
                    GLsizei(rgbaFloat.size() * sizeof(float)), rgbaFloat.data());
  return !GlFailed();
}

}  // namespace kelv::gpu
