// Handing the context's bindings over to OpenGL at a draw or dispatch: each Apply* compares what
// is wanted with what the binding cache says OpenGL holds, and calls OpenGL only for what differs.
// The state objects' fields are handed over in fixed_function.cpp.

#include "gpu/binding_cache.hpp"

#include <algorithm>

#include "gpu/opengl.hpp"

namespace kelv::gpu {

namespace {

using Attachment = BindingCache::Attachment;
using ImageBinding = BindingCache::ImageBinding;
using VertexBufferBindings = BindingCache::VertexBufferBindings;
constexpr uint32_t GL_BINDINGS = BindingCache::GL_BINDINGS;

}  // namespace

BindingCache::Bound::Bound() {
  std::fill(std::begin(programs), std::end(programs), UNKNOWN);
  std::fill(std::begin(uniformBuffers), std::end(uniformBuffers), UNKNOWN);
  std::fill(std::begin(textures), std::end(textures), UNKNOWN);
  std::fill(std::begin(samplers), std::end(samplers), UNKNOWN);
}

void BindingCache::Reset() {
  bound = Bound{};
  vertexArrays.clear();
  for (auto& [key, verdict] : pipelines) verdict.checked = false;
  lastPipeline = PipelineKey{};
  lastPipelineUsable = false;
}

void DeviceContext::InvalidateGlState() { _bindingCache->Reset(); }

// The textures and levels of the bound colour targets and depth view. Where the draw framebuffer
// holds them already, OpenGL is not called and the scene drawn so far goes on; other targets end
// it here rather than inside the next draw.
void DeviceContext::ApplyTargets() {
  Attachment wanted[MAX_RENDER_TARGETS + 1];
  for (uint32_t i = 0; i < MAX_RENDER_TARGETS; ++i) {
    const RenderTargetView* view = _renderTargets[i];
    wanted[i] = view ? Attachment{view->_texture->_glTexture, GLint(view->_desc.Texture2D.MipSlice)}
                     : Attachment{0, 0};
  }
  wanted[MAX_RENDER_TARGETS] =
      _depthView ? Attachment{_depthView->_texture->_glTexture, GLint(_depthView->_desc.Texture2D.MipSlice)}
                 : Attachment{0, 0};
  Attachment* attached = _bindingCache->bound.attached;
  if (std::equal(std::begin(wanted), std::end(wanted), attached)) return;

  EndScene();
  GLenum drawBuffers[MAX_RENDER_TARGETS];
  for (uint32_t i = 0; i < MAX_RENDER_TARGETS; ++i) {
    glNamedFramebufferTexture(_drawFramebuffer, GL_COLOR_ATTACHMENT0 + i, wanted[i].texture, wanted[i].level);
    drawBuffers[i] = wanted[i].texture ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
  }
  glNamedFramebufferDrawBuffers(_drawFramebuffer, MAX_RENDER_TARGETS, drawBuffers);
  glNamedFramebufferTexture(_drawFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT, wanted[MAX_RENDER_TARGETS].texture,
                            wanted[MAX_RENDER_TARGETS].level);
  std::copy(std::begin(wanted), std::end(wanted), attached);
}

// Resources of one stage's shader, each to the OpenGL binding point its container names. A point
// that already holds the same object is left alone.
void DeviceContext::ApplyResources(ShaderStage stage) {
  const StageBindings& bindings = _stages[uint32_t(stage)];
  if (!bindings.shader) return;
  BindingCache::Bound& bound = _bindingCache->bound;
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
        Buffer* buffer =
            binding.slot < MAX_CONSTANT_BUFFERS ? bindings.constantBuffers[binding.slot] : nullptr;
        const GLuint name = buffer ? buffer->_glBuffer : 0;
        if (changes(bound.uniformBuffers, point, name))
          glBindBufferBase(GL_UNIFORM_BUFFER, point, name);
        break;
      }
      case BindingKind::SampledTexture:
      case BindingKind::LoadedTexture: {
        ShaderResourceView* view =
            binding.slot < MAX_SHADER_RESOURCES ? bindings.resources[binding.slot] : nullptr;
        SamplerState* sampler =
            binding.kind == BindingKind::SampledTexture && binding.samplerSlot < MAX_SAMPLERS
                ? bindings.samplers[binding.samplerSlot]
                : nullptr;
        const GLuint texture = view ? view->_texture->_glTexture : 0;
        const GLuint samplerName = sampler ? sampler->_glSampler : _defaultSampler;
        if (changes(bound.textures, point, texture)) glBindTextureUnit(point, texture);
        if (changes(bound.samplers, point, samplerName)) glBindSampler(point, samplerName);
        break;
      }
      case BindingKind::Image: {
        UnorderedAccessView* view =
            binding.slot < MAX_UNORDERED_ACCESS_VIEWS ? _unorderedAccessViews[binding.slot] : nullptr;
        const ImageBinding image =
            view ? ImageBinding{view->_texture->_glTexture, GLint(view->_desc.Texture2D.MipSlice),
                                TextureFormatOf(view->_texture->_desc.Format)->internalFormat}
                 : ImageBinding{0, 0, GL_RGBA8};
        if (point < GL_BINDINGS && bound.images[point] == image) break;
        if (point < GL_BINDINGS) bound.images[point] = image;
        glBindImageTexture(point, image.texture, image.level, GL_FALSE, 0, GL_READ_WRITE, image.format);
        break;
      }
    }
  }
}

// The program pipeline of the bound stages. No program is ever left in use by glUseProgram outside
// a dispatch, so the pipeline stays the one that draws. After a reset the draw framebuffer is bound
// again, and its attachments checked, as other code may have changed either.
void DeviceContext::ApplyPrograms(const Shader* vs, const Shader* gs, const Shader* ps) {
  const GLuint programs[3] = {vs->_glProgram, gs ? gs->_glProgram : 0, ps ? ps->_glProgram : 0};
  const GLbitfield stages[3] = {GL_VERTEX_SHADER_BIT, GL_GEOMETRY_SHADER_BIT, GL_FRAGMENT_SHADER_BIT};
  BindingCache::Bound& bound = _bindingCache->bound;
  if (!bound.pipelineBound) {
    glUseProgram(0);
    glBindProgramPipeline(_pipeline);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _drawFramebuffer);
    ApplyTargets();
    bound.pipelineBound = true;
  }
  for (int i = 0; i < 3; ++i) {
    if (bound.programs[i] == programs[i]) continue;
    glUseProgramStages(_pipeline, stages[i], programs[i]);
    bound.programs[i] = programs[i];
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
  BindingCache::Bound& bound = _bindingCache->bound;
  auto [held, added] = _bindingCache->vertexArrays.try_emplace(vertexArray);
  if (added || held->second != wanted) {
    for (GLuint slot = 0; slot < MAX_VERTEX_BUFFERS; ++slot) {
      glVertexArrayVertexBuffer(vertexArray, slot, wanted.buffers[slot], GLintptr(wanted.offsets[slot]),
                                GLsizei(wanted.strides[slot]));
    }
    glVertexArrayElementBuffer(vertexArray, wanted.elements);
    held->second = wanted;
  }
  if (bound.vertexArray != vertexArray) {
    glBindVertexArray(vertexArray);
    bound.vertexArray = vertexArray;
  }
}

void DeviceContext::ApplyViewports() {
  BindingCache::Bound& bound = _bindingCache->bound;
  if (bound.viewportsKnown && bound.viewportCount == _viewportCount &&
      std::equal(_viewports, _viewports + _viewportCount, bound.viewports))
    return;
  bound.viewportsKnown = true;
  bound.viewportCount = _viewportCount;
  std::copy(_viewports, _viewports + _viewportCount, bound.viewports);
  for (GLuint i = 0; i < _viewportCount; ++i) {
    const Viewport& v = _viewports[i];
    glViewportIndexedf(i, v.TopLeftX, v.TopLeftY, v.Width, v.Height);
    glDepthRangeIndexed(i, v.MinDepth, v.MaxDepth);
  }
}

// Rows count from the top as the viewports' do: the targets keep their top row in row 0.
void DeviceContext::ApplyScissorRects() {
  BindingCache::Bound& bound = _bindingCache->bound;
  if (bound.scissorRectsKnown && bound.scissorCount == _scissorCount &&
      std::equal(_scissorRects, _scissorRects + _scissorCount, bound.scissorRects))
    return;
  bound.scissorRectsKnown = true;
  bound.scissorCount = _scissorCount;
  std::copy(_scissorRects, _scissorRects + _scissorCount, bound.scissorRects);
  for (GLuint i = 0; i < _scissorCount; ++i) {
    const ScissorRect& r = _scissorRects[i];
    glScissorIndexed(i, r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
  }
}

}  // namespace kelv::gpu
