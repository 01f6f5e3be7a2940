// What the context forgets of an object being destroyed. OpenGL hands a freed name out again and
// the allocator a freed address: a binding cache still holding either would skip the bind the new
// object needs, and a slot still holding the object would read freed memory at the next draw.
// This runs only as objects are destroyed; draws pay nothing for it.

#include <algorithm>
#include <iterator>

#include "gpu/binding_cache.hpp"
#include "gpu/opengl.hpp"

namespace kelv::gpu {

namespace {

// Empties every slot holding `gone`; true when one did.
template <class T, size_t N>
bool Unbind(T* (&slots)[N], const T* gone) {
  bool found = false;
  for (T*& slot : slots) {
    if (slot != gone) continue;
    slot = nullptr;
    found = true;
  }
  return found;
}

// Whatever the cache believes is bound under `name` is unknown from now on.
template <size_t N>
void Unknown(uint32_t (&names)[N], uint32_t name) {
  std::replace(std::begin(names), std::end(names), name, BindingCache::UNKNOWN);
}

}  // namespace

// The cache keeps the state objects' fields, not the objects (fixed_function.cpp), so a state
// object leaves nothing behind in it. A target that goes is detached at once: the draw framebuffer holds
// the remaining targets only, so no attachment keeps a destroyed texture's storage alive.
void DeviceContext::Forget(const DeviceChild* object) {
  if (auto* buffer = dynamic_cast<const Buffer*>(object)) {
    ForgetBuffer(buffer);
  } else if (auto* texture = dynamic_cast<const Texture2D*>(object)) {
    ForgetTexture(texture);
  } else if (auto* resource = dynamic_cast<const ShaderResourceView*>(object)) {
    for (StageBindings& stage : _stages) Unbind(stage.resources, resource);
  } else if (auto* unordered = dynamic_cast<const UnorderedAccessView*>(object)) {
    Unbind(_unorderedAccessViews, unordered);
  } else if (auto* target = dynamic_cast<const RenderTargetView*>(object)) {
    if (Unbind(_renderTargets, target)) ApplyTargets();
  } else if (auto* depth = dynamic_cast<const DepthStencilView*>(object)) {
    if (_depthView == depth) {
      _depthView = nullptr;
      ApplyTargets();
    }
  } else if (auto* shader = dynamic_cast<const Shader*>(object)) {
    ForgetShader(shader);
  } else if (auto* layout = dynamic_cast<const InputLayout*>(object)) {
    ForgetInputLayout(layout);
  } else if (auto* sampler = dynamic_cast<const SamplerState*>(object)) {
    ForgetSampler(sampler);
  } else if (auto* blend = dynamic_cast<const BlendState*>(object)) {
    if (_blendState == blend) _blendState = nullptr;
  } else if (auto* depthStencil = dynamic_cast<const DepthStencilState*>(object)) {
    if (_depthStencilState == depthStencil) _depthStencilState = nullptr;
  } else if (auto* rasterizer = dynamic_cast<const RasterizerState*>(object)) {
    if (_rasterizerState == rasterizer) _rasterizerState = nullptr;
  }
}

void DeviceContext::ForgetBuffer(const Buffer* buffer) {
  for (StageBindings& stage : _stages) Unbind(stage.constantBuffers, buffer);
  Unbind(_vertexBuffers, buffer);
  if (_indexBuffer == buffer) _indexBuffer = nullptr;
  const uint32_t name = buffer->_glBuffer;
  Unknown(_bindingCache->bound.uniformBuffers, name);
  // Deleting a buffer detaches it from the bound vertex array only; the others keep the old
  // storage under a name OpenGL may give the next buffer. Their bindings are all set again at
  // their next draw.
  std::erase_if(_bindingCache->vertexArrays, [name](const auto& entry) {
    const BindingCache::VertexBufferBindings& held = entry.second;
    return held.elements == name ||
           std::find(std::begin(held.buffers), std::end(held.buffers), name) != std::end(held.buffers);
  });
}

// The views of the texture still bound go with it, then what the cache knows of its name.
void DeviceContext::ForgetTexture(const Texture2D* texture) {
  auto unbind = [texture](auto*& view) {
    const bool of = view && view->_texture == texture;
    if (of) view = nullptr;
    return of;
  };
  for (StageBindings& stage : _stages)
    std::for_each(std::begin(stage.resources), std::end(stage.resources), unbind);
  std::for_each(std::begin(_unorderedAccessViews), std::end(_unorderedAccessViews), unbind);
  bool targets = unbind(_depthView);
  for (RenderTargetView*& view : _renderTargets) targets |= unbind(view);
  if (targets) ApplyTargets();

  const uint32_t name = texture->_glTexture;
  BindingCache::Bound& bound = _bindingCache->bound;
  Unknown(bound.textures, name);
  for (BindingCache::ImageBinding& image : bound.images) {
    if (image.texture == name) image = BindingCache::ImageBinding{};
  }
}

// A program still in the pipeline is only flagged for deletion; the next draw puts another one
// in its place, as the cache no longer claims the stage holds it. Every pipeline verdict naming
// the shader goes too.
void DeviceContext::ForgetShader(const Shader* shader) {
  for (StageBindings& stage : _stages) {
    if (stage.shader == shader) stage.shader = nullptr;
  }
  BindingCache& cache = *_bindingCache;
  Unknown(cache.bound.programs, shader->_glProgram);
  auto names = [shader](const BindingCache::PipelineKey& key) {
    return key.vs == shader || key.gs == shader || key.ps == shader;
  };
  std::erase_if(cache.pipelines, [&](const auto& entry) { return names(entry.first); });
  if (names(cache.lastPipeline)) {
    cache.lastPipeline = BindingCache::PipelineKey{};
    cache.lastPipelineUsable = false;
  }
}

// Deleting the bound vertex array binds none in its place.
void DeviceContext::ForgetInputLayout(const InputLayout* layout) {
  if (_inputLayout == layout) _inputLayout = nullptr;
  const uint32_t name = layout->_glVertexArray;
  _bindingCache->vertexArrays.erase(name);
  if (_bindingCache->bound.vertexArray == name) _bindingCache->bound.vertexArray = BindingCache::UNKNOWN;
}

void DeviceContext::ForgetSampler(const SamplerState* sampler) {
  for (StageBindings& stage : _stages) Unbind(stage.samplers, sampler);
  Unknown(_bindingCache->bound.samplers, sampler->_glSampler);
}

}  // namespace kelv::gpu
