// The immediate context's own objects, the setters that remember what is bound until the next draw,
// and the clears. The rest of the context is split by concern, as context.hpp lists.

#include "gpu/context.hpp"

#include <algorithm>

#include "gpu/binding_cache.hpp"
#include "gpu/opengl.hpp"
#include "gpu/scene_fences.hpp"

namespace kelv::gpu {

// Needs the OpenGL context current on this thread, as the body creates objects at once. The
// binding cache starts out with its bindings unknown, so the first draw hands over what it reads.
DeviceContext::DeviceContext(Device* device)
    : _device(device), _bindingCache(std::make_unique<BindingCache>()) {
  // The glCreate calls make complete objects without binding them, so nothing recorded in the
  // binding cache changes here.
  glCreateProgramPipelines(1, &_pipeline);
  glCreateVertexArrays(1, &_emptyVertexArray);
  glCreateFramebuffers(1, &_drawFramebuffer);
  glCreateFramebuffers(1, &_clearFramebuffer);
  glCreateSamplers(1, &_defaultSampler);
  ApplySamplerDesc(_defaultSampler, SamplerDesc{});
  if (SceneFencesNeeded()) _sceneFences = std::make_unique<SceneFences>();
}

// Defined in this file because the unique_ptr members need BindingCache and SceneFences as
// complete types to delete them; the header only declares both.
DeviceContext::~DeviceContext() {
  // Left to member destruction, the fences would go only after this body; resetting here releases
  // them ahead of the context's own OpenGL objects.
  _sceneFences.reset();
  // With no freed queries the size is 0 and OpenGL deletes nothing, whatever data() returns.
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

// Changes only the slots named and leaves the others bound. The pointers are kept as they are,
// with no reference taken, so a destroyed buffer has to be dropped through Forget.
void DeviceContext::IASetVertexBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers,
                                       const uint32_t* strides, const uint32_t* offsets) {
  // Slots past the last are dropped silently: startSlot 6 with count 4 writes slots 6 and 7 from
  // entries 0 and 1, and entries 2 and 3 are never read.
  for (uint32_t i = 0; i < count && startSlot + i < MAX_VERTEX_BUFFERS; ++i) {
    // A null array unbinds the whole range; a null entry unbinds just its slot.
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

// The four public variants end up here, each with its own stage, so slot 0 of the vertex stage and
// slot 0 of the pixel stage are separate entries. No OpenGL call is made: setting a slot twice
// before a draw costs only the two stores.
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

void DeviceContext::VSSetShader(VertexShader* s, void* const*, uint32_t) {
  SetShader(ShaderStage::Vertex, s);
}
void DeviceContext::PSSetShader(PixelShader* s, void* const*, uint32_t) {
  SetShader(ShaderStage::Pixel, s);
}
void DeviceContext::GSSetShader(GeometryShader* s, void* const*, uint32_t) {
  SetShader(ShaderStage::Geometry, s);
}
void DeviceContext::CSSetShader(ComputeShader* s, void* const*, uint32_t) {
  SetShader(ShaderStage::Compute, s);
}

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

// There is one set of these slots rather than one per stage, hence no StageBindings here. Slots
// outside the range keep their views.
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
  // Clamped first, so that the loop below cannot read the caller's array past the slots kept here.
  _renderTargetCount = std::min(count, MAX_RENDER_TARGETS);
  // Unlike the ranged setters, this replaces the whole set: with count 2, targets 0 and 1 come
  // from the array and the rest become null, so no target of an earlier pass stays bound.
  for (uint32_t i = 0; i < MAX_RENDER_TARGETS; ++i)
    _renderTargets[i] = i < _renderTargetCount && views ? views[i] : nullptr;
  _depthView = depthView;
  // Comes last because it works from the members just stored. This is the one setter here that
  // does not wait for the next draw.
  ApplyTargets();
}

// A null factor array stands for 1.0 in all four channels, the same as the members' initial
// values.
void DeviceContext::OMSetBlendState(BlendState* state, const float blendFactor[4], uint32_t) {
  _blendState = state;
  for (int i = 0; i < 4; ++i) _blendFactor[i] = blendFactor ? blendFactor[i] : 1.0f;
}

// The stencil reference is dropped: the stencil test is never on, so no draw would read it.
void DeviceContext::OMSetDepthStencilState(DepthStencilState* state, uint32_t) {
  _depthStencilState = state;
}

void DeviceContext::RSSetState(RasterizerState* state) { _rasterizerState = state; }

// Copies the viewports, so the caller's array may go afterwards; it may be null only when count is
// 0. Entries past the new count keep old values, and _viewportCount marks where the valid ones
// end.
void DeviceContext::RSSetViewports(uint32_t count, const Viewport* viewports) {
  _viewportCount = std::min(count, MAX_VIEWPORTS);
  for (uint32_t i = 0; i < _viewportCount; ++i) _viewports[i] = viewports[i];
}

void DeviceContext::RSSetScissorRects(uint32_t count, const ScissorRect* rects) {
  _scissorCount = std::min(count, MAX_VIEWPORTS);
  for (uint32_t i = 0; i < _scissorCount; ++i) _scissorRects[i] = rects[i];
}

// ----------------------------------------------------------------------------------------------
// Clears go through a framebuffer of their own with every write mask open; the binding cache notes
// the opened masks, so the next draw sets those of its own state again. Each clear is a scene of
// its own: the scene drawn so far ends before it, and the clear's after it.
void DeviceContext::ClearRenderTargetView(RenderTargetView* view, const float color[4]) {
  // Tested before EndScene, so clearing a null view does not cut the current scene in two.
  if (!view) return;
  EndScene();
  // Attaches by framebuffer name, so the draw framebuffer stays bound and its cached attachments
  // stay true.
  glNamedFramebufferTexture(_clearFramebuffer, GL_COLOR_ATTACHMENT0, view->_texture->_glTexture,
                            GLint(view->_desc.Texture2D.MipSlice));
  // Set at each clear because a depth clear leaves this shared framebuffer with GL_NONE, under
  // which a colour clear would write nothing.
  glNamedFramebufferDrawBuffer(_clearFramebuffer, GL_COLOR_ATTACHMENT0);
  // Write masks belong to the OpenGL context, not to a framebuffer, and clears obey them. Index 0
  // is the draw buffer cleared below.
  glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // 0xF is bits 0 to 3, all four channels. Had the last draw used 0x7 and the cache still said so,
  // the next draw with 0x7 would skip its write and alpha would be written too.
  _bindingCache->bound.fixed.writeMask[0] = 0xF;
  OpenScissor();
  glClearNamedFramebufferfv(_clearFramebuffer, GL_COLOR, 0, color);
  // Detached so that the framebuffer neither keeps a deleted texture's storage alive nor carries a
  // colour attachment into a later depth clear.
  glNamedFramebufferTexture(_clearFramebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
  EndScene();
}

void DeviceContext::ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth,
                                          uint8_t stencil) {
  if (!view) return;
  EndScene();
  glNamedFramebufferTexture(_clearFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT,
                            view->_texture->_glTexture, GLint(view->_desc.Texture2D.MipSlice));
  // No colour buffer takes part, as only depth and stencil are attached.
  glNamedFramebufferDrawBuffer(_clearFramebuffer, GL_NONE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);  // the stencil test is never on, so no draw depends on the mask
  // Recorded for the same reason as the colour mask: a next draw with depth writes off must see a
  // difference and turn them off again.
  _bindingCache->bound.fixed.depthWrite = GL_TRUE;
  OpenScissor();
  // OpenGL's stencil clear reads a GLint through a pointer, so the byte is widened into a variable
  // with an address.
  const GLint stencilValue = stencil;
  // Both flags clear in one call; a single flag leaves the other part's contents alone. With
  // neither flag nothing is cleared, though the scenes still end and the masks stay open.
  if ((clearFlags & D3D11_CLEAR_DEPTH) && (clearFlags & D3D11_CLEAR_STENCIL))
    glClearNamedFramebufferfi(_clearFramebuffer, GL_DEPTH_STENCIL, 0, depth, stencilValue);
  else if (clearFlags & D3D11_CLEAR_DEPTH)
    glClearNamedFramebufferfv(_clearFramebuffer, GL_DEPTH, 0, &depth);
  else if (clearFlags & D3D11_CLEAR_STENCIL)
    glClearNamedFramebufferiv(_clearFramebuffer, GL_STENCIL, 0, &stencilValue);
  glNamedFramebufferTexture(_clearFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
  EndScene();
}

// Scenes are counted only where fences are kept. A clear calls this twice, so it moves
// _scenesEnded from 5 to 7, and a timestamp's stored scene can be compared with that count.
void DeviceContext::EndScene() {
  if (!_sceneFences) return;
  _sceneFences->Hold();
  ++_scenesEnded;
}

size_t DeviceContext::HeldSceneFences() const { return _sceneFences ? _sceneFences->Held() : 0; }

}  // namespace kelv::gpu
