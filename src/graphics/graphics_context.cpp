/*
 * Each call resolves its handles through g_Graphics and passes the results straight to the
 * immediate context. No resolved object is kept here, so a shader swapped behind its handle takes
 * effect at the next bind. What is bound stays on the context until another call replaces it, so a
 * pass inherits whatever it does not set. A pass usually binds its targets, then its bundle and
 * resources, and then draws through _context. Handles that do not resolve either bind null or
 * leave the earlier binding alone, depending on the method.
 */
#include "graphics/graphics_context.hpp"

#include "core/log.hpp"
#include "graphics/gpu_objects.hpp"
#include "graphics/graphics.hpp"

namespace kelv {

namespace {

// Used only by blend states that name the blend factor; with all ones, such a factor multiplies by
// 1.
constexpr float BLEND_FACTOR[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr uint32_t SAMPLE_MASK = 0xFFFFFFFF;
constexpr uint32_t CLEAR_DEPTH_STENCIL = D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL;

Viewport ViewportOf(const Texture2DDesc& desc) {
  Viewport viewport;
  viewport.Width = float(desc.Width);
  viewport.Height = float(desc.Height);
  return viewport;
}

}  // namespace

// Depth and stencil are cleared only along with the colour: with a null clearColor all of them
// keep their contents. An empty or unresolved ds gives a pass without depth.
void GraphicsContext::SetRenderTarget(ObjectHandle rt, ObjectHandle ds, const float* clearColor) {
  RenderTargetRecord* target = g_Graphics->GetRenderTarget(rt);
  if (!target) {
    // No target (the pool was full, or the handle is empty): the pass draws nowhere rather than
    // into whatever target the pass before it left bound.
    _context->OMSetRenderTargets(0, nullptr, nullptr);
    return;
  }
  DepthStencilRecord* depth = ds ? g_Graphics->GetDepthStencil(ds) : nullptr;
  DepthStencilView* depthView = depth ? depth->view : nullptr;
  if (clearColor) {
    _context->ClearRenderTargetView(target->view, clearColor);
    if (depthView) _context->ClearDepthStencilView(depthView, CLEAR_DEPTH_STENCIL, 1.0f, 0);
  }
  const Viewport viewport = ViewportOf(target->desc);
  _context->RSSetViewports(1, &viewport);
  _context->OMSetRenderTargets(1, &target->view, depthView);
}

void GraphicsContext::SetRenderTargets(const ObjectHandle* rts, uint32_t count, ObjectHandle ds,
                                       const float* const* clearColors) {
  DepthStencilRecord* depth = ds ? g_Graphics->GetDepthStencil(ds) : nullptr;
  DepthStencilView* depthView = depth ? depth->view : nullptr;
  // The array pointer alone triggers the depth clear, even when each colour in it is null.
  if (clearColors && depthView) _context->ClearDepthStencilView(depthView, CLEAR_DEPTH_STENCIL, 1.0f, 0);

  RenderTargetView* views[MAX_RENDER_TARGETS] = {};
  count = count < MAX_RENDER_TARGETS ? count : MAX_RENDER_TARGETS;
  Viewport viewport;
  for (uint32_t i = 0; i < count; ++i) {
    RenderTargetRecord* target = g_Graphics->GetRenderTarget(rts[i]);
    // The slot stays null and later targets keep their positions, so shader output 2 still reaches
    // rts[2] when rts[1] is missing.
    if (!target) continue;
    views[i] = target->view;
    if (clearColors && clearColors[i]) _context->ClearRenderTargetView(target->view, clearColors[i]);
    // Targets of 1280x720 and then 640x360 give a 640x360 viewport for both.
    viewport = ViewportOf(target->desc);  // the last target decides
  }
  _context->RSSetViewports(1, &viewport);
  _context->OMSetRenderTargets(count, views, depthView);
}

// An unknown swap chain leaves the previous targets and viewport in place, unlike SetRenderTarget,
// which unbinds them.
void GraphicsContext::SetSwapChain(ObjectHandle sc, const float* clearColor) {
  SwapChainRecord* swapChain = g_Graphics->GetSwapChain(sc);
  if (!swapChain) return;
  RenderTargetRecord* target = g_Graphics->GetRenderTarget(swapChain->renderTarget);
  DepthStencilRecord* depth = g_Graphics->GetDepthStencil(swapChain->depthStencil);
  RenderTargetView* view = target ? target->view : nullptr;
  DepthStencilView* depthView = depth ? depth->view : nullptr;
  _context->OMSetRenderTargets(1, &view, depthView);
  if (clearColor) {
    if (view) _context->ClearRenderTargetView(view, clearColor);
    if (depthView) _context->ClearDepthStencilView(depthView, CLEAR_DEPTH_STENCIL, 1.0f, 0);
  }
  _context->RSSetViewports(1, &swapChain->viewport);
}

// All or nothing: one handle without a view ends the call before anything is bound, so the stage
// keeps its earlier resources. Slots from count upwards are not touched.
void GraphicsContext::SetShaderResources(const ObjectHandle* handles, uint32_t count, ShaderType stage) {
  ShaderResourceView* views[MAX_SHADER_RESOURCES] = {};
  count = count < MAX_SHADER_RESOURCES ? count : MAX_SHADER_RESOURCES;
  for (uint32_t i = 0; i < count; ++i) {
    views[i] = g_Graphics->GetShaderResourceView(handles[i]);
    if (!views[i]) {
      LOG_ERROR << "Unable to get shader resource view";
      return;
    }
  }
  // The stage values are bits but are not combined here: Vertex | Pixel is 3, which matches no
  // case.
  switch (stage) {
    case Vertex: _context->VSSetShaderResources(0, count, views); break;
    case Pixel: _context->PSSetShaderResources(0, count, views); break;
    case Geometry: _context->GSSetShaderResources(0, count, views); break;
    case Compute: _context->CSSetShaderResources(0, count, views); break;
  }
}

void GraphicsContext::SetShaderResource(ObjectHandle handle, ShaderType stage) {
  SetShaderResources(&handle, 1, stage);
}

// Binds to compute slot 0 only. The record's uav is passed as it is, so a target without one
// clears the slot.
void GraphicsContext::SetUnorderedAccessView(ObjectHandle handle) {
  RenderTargetRecord* target = handle.GetType() == ObjectHandle::RenderTarget ? g_Graphics->GetRenderTarget(handle)
                                                                                : nullptr;
  if (!target) {
    LOG_WARN << "Trying to set an unsupported UAV type!";
    return;
  }
  const uint32_t initialCount = 0;
  _context->CSSetUnorderedAccessViews(0, 1, &target->uav, &initialCount);
}

// Reads exactly four handles, so the array must hold four. An unresolved one becomes null, which
// Direct3D treats as the default sampler.
void GraphicsContext::SetSamplers(const ObjectHandle* handles, ShaderType stage) {
  SamplerState* samplers[4];
  for (int i = 0; i < 4; ++i) samplers[i] = g_Graphics->GetSamplerState(handles[i]);
  switch (stage) {
    case Vertex: _context->VSSetSamplers(0, 4, samplers); break;
    case Pixel: _context->PSSetSamplers(0, 4, samplers); break;
    case Geometry: _context->GSSetSamplers(0, 4, samplers); break;
    case Compute: _context->CSSetSamplers(0, 4, samplers); break;
  }
}

// Empty handles bind null on purpose: a bundle without a geometry shader thereby switches off the
// one left by the previous bundle.
void GraphicsContext::SetGpuObjects(const GpuObjects& objects) {
  _context->VSSetShader(g_Graphics->GetVertexShader(objects._vs));
  _context->GSSetShader(g_Graphics->GetGeometryShader(objects._gs));
  _context->PSSetShader(g_Graphics->GetPixelShader(objects._ps));
  _context->IASetInputLayout(g_Graphics->GetInputLayout(objects._layout));
  Buffer* vb = g_Graphics->GetBuffer(objects._vb);
  // The handle's extra data carries the stride for a vertex buffer and, below, the index format
  // for an index buffer.
  const uint32_t stride = objects._vb ? objects._vb.Data() : 0;
  const uint32_t offset = 0;
  _context->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
  if (objects._ib) {
    _context->IASetIndexBuffer(g_Graphics->GetBuffer(objects._ib), Format(objects._ib.Data()), 0);
  } else {
    _context->IASetIndexBuffer(nullptr, DXGI_FORMAT_UNKNOWN, 0);
  }
  _context->IASetPrimitiveTopology(objects._topology);
}

void GraphicsContext::SetGpuState(const GpuState& state) {
  _context->RSSetState(g_Graphics->GetRasterizerState(state._rasterizerState));
  _context->OMSetBlendState(g_Graphics->GetBlendState(state._blendState), BLEND_FACTOR, SAMPLE_MASK);
  _context->OMSetDepthStencilState(g_Graphics->GetDepthStencilState(state._depthStencilState), 0);
}

// Samplers go to the pixel stage alone; other stages need their own SetSamplers call. Targets,
// shader resources and constant buffers are left as they were.
void GraphicsContext::SetBundle(const GpuBundle& bundle) {
  SetGpuState(bundle.state);
  SetSamplers(bundle.state._samplers, Pixel);
  SetGpuObjects(bundle.objects);
}

// Takes vertex buffers, index buffers and plain textures, at subresource 0. Any other type,
// constant buffers and render targets included, gets E_INVALIDARG with `mapped` unwritten.
HResult GraphicsContext::Map(ObjectHandle handle, MapType type, MappedSubresource* mapped) {
  switch (handle.GetType()) {
    case ObjectHandle::VertexBuffer:
    case ObjectHandle::IndexBuffer:
      if (Buffer* buffer = g_Graphics->GetBuffer(handle)) return _context->Map(buffer, 0, type, 0, mapped);
      return E_INVALIDARG;
    case ObjectHandle::Texture:
      if (Texture2D* texture = g_Graphics->GetTexture2D(handle)) return _context->Map(texture, 0, type, 0, mapped);
      return E_INVALIDARG;
    default:
      return E_INVALIDARG;
  }
}

// Discarding makes the old contents undefined, so write everything that will be read. The row
// pitch is not returned; a caller filling a texture row by row needs Map instead.
void* GraphicsContext::MapWriteDiscard(ObjectHandle handle) {
  MappedSubresource mapped;
  return Map(handle, D3D11_MAP_WRITE_DISCARD, &mapped) ? mapped.pData : nullptr;
}

// Pairs with Map on the same handle, before the GPU uses the resource; types that Map refuses are
// ignored.
void GraphicsContext::Unmap(ObjectHandle handle) {
  switch (handle.GetType()) {
    case ObjectHandle::VertexBuffer:
    case ObjectHandle::IndexBuffer:
      if (Buffer* buffer = g_Graphics->GetBuffer(handle)) _context->Unmap(buffer, 0);
      break;
    case ObjectHandle::Texture:
      if (Texture2D* texture = g_Graphics->GetTexture2D(handle)) _context->Unmap(texture, 0);
      break;
    default:
      break;
  }
}

}  // namespace kelv
