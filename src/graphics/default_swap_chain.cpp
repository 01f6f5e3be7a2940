// The default swap chain and its targets: the back buffer as a render-target record and a depth
// buffer beside it, both in the ordinary tables so passes bind them like any other target.

#include "core/init_sequence.hpp"
#include "graphics/graphics.hpp"
#include "platform/window/window.hpp"

namespace kelv {

// Makes the window, the swap chain, its targets and then the table entry, in that order, and
// returns an empty handle as soon as one of them fails. A headless run has no window by design, so
// a null window counts as a failure only when headless is false.
ObjectHandle Graphics::CreateDefaultSwapChain(WNDPROC wndProc, bool headless) {
  HWND window = headless ? nullptr : CreateAppWindow(wndProc);
  if (!headless && !window) return {};

  // Only the refresh rate is taken from the mode; the size comes from _width and _height. Neither
  // index is checked here, so an adapter and a mode must have been chosen before.
  const ModeDesc& mode = _adapters[size_t(_adapterIndex)].modes[size_t(_modeIndex)];
  SwapChainDesc desc;
  desc.BufferDesc.Width = _width;
  desc.BufferDesc.Height = _height;
  desc.BufferDesc.RefreshRate.Numerator = mode.RefreshRate.Numerator;
  desc.BufferDesc.RefreshRate.Denominator = mode.RefreshRate.Denominator;
  desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.SampleDesc.Quality = 0;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 2;
  desc.OutputWindow = window;
  desc.Windowed = _windowed;
  desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
  desc.Flags = 0;

  gpu::SwapChain* swapChain = nullptr;
  if (!gpu::CreateSwapChain(_device, &desc, &swapChain)) return {};
  auto record = std::make_unique<SwapChainRecord>();
  record->name = "default";
  record->window = window;
  record->_swapChain = swapChain;
  record->desc = desc;
  // This needs record->desc, filled just above, for the size and sample count of the depth buffer.
  if (!CreateSwapChainTargets(*record)) {
    delete swapChain;
    return {};
  }
  const int32_t index = _swapChains.Reserve();
  if (index < 0) {
    delete swapChain;
    return {};
  }
  // The handle returned below carries this same index, so it leads back to this entry.
  _swapChains.entries[uint32_t(index)] = std::move(record);
  return ObjectHandle(ObjectHandle::SwapChain, uint32_t(index));
}

// Builds the colour view first and the depth buffer second, with ok skipping all later steps after
// a failure. Since ok is not returned and the result comes from LeaveScope, each failure is also
// given to RecordFailure. Both records stay in local unique_ptrs until every step has worked, so a
// failure adds nothing to the tables.
bool Graphics::CreateSwapChainTargets(SwapChainRecord& record) {
  EnterScope();
  gpu::SwapChain* _swapChain = record._swapChain;
  auto rt = std::make_unique<RenderTargetRecord>();
  auto depthStencil = std::make_unique<DepthStencilRecord>();
  bool ok = bool(_swapChain->GetBuffer(0, IID_PPV_ARGS(&rt->texture)));
  // The text is a literal and does not follow changes made to the call above it.
  if (!ok) RecordFailure(__FILE__, __LINE__, "_swapChain->GetBuffer(0, IID_PPV_ARGS(&rt->texture.ptr))");

  RenderTargetViewDesc rtViewDesc;
  if (ok) {
    rt->texture->GetDesc(&rt->desc);
    rtViewDesc.Format = rt->desc.Format;
    // The view dimension has to agree with the texture's sample count; one sample, as
    // CreateDefaultSwapChain asks for, leads to the plain 2D view.
    rtViewDesc.ViewDimension =
        rt->desc.SampleDesc.Count == 1 ? D3D11_RTV_DIMENSION_TEXTURE2D : D3D11_RTV_DIMENSION_TEXTURE2DMS;
    rtViewDesc.Texture2D.MipSlice = 0;
    rt->viewDesc = rtViewDesc;
    ok = bool(_device->CreateRenderTargetView(rt->texture, &rtViewDesc, &rt->view));
    if (!ok) {
      RecordFailure(__FILE__, __LINE__,
                    "g_Graphics->_device->CreateRenderTargetView(rt->texture.ptr, &rtViewDesc, &rt->view.ptr)");
    }
  }
  if (ok) {
    Texture2DDesc& depthStencilDesc = depthStencil->desc;
    // Direct3D 11 wants a depth buffer bound with a colour target to match it in size and sample
    // count, so both are taken from the swap chain's description.
    depthStencilDesc.Width = record.desc.BufferDesc.Width;
    depthStencilDesc.Height = record.desc.BufferDesc.Height;
    depthStencilDesc.MipLevels = 1;
    depthStencilDesc.ArraySize = 1;
    depthStencilDesc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    depthStencilDesc.SampleDesc.Count = record.desc.SampleDesc.Count;
    depthStencilDesc.SampleDesc.Quality = 0;
    depthStencilDesc.Usage = D3D11_USAGE_DEFAULT;
    depthStencilDesc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    ok = bool(_device->CreateTexture2D(&depthStencilDesc, NULL, &depthStencil->texture));
    if (!ok) {
      RecordFailure(__FILE__, __LINE__,
                    "g_Graphics->_device->CreateTexture2D(&depthStencilDesc, NULL, &depthStencil->texture.ptr)");
    }
  }
  if (ok) {
    ok = bool(_device->CreateDepthStencilView(depthStencil->texture, NULL, &depthStencil->view));
    if (!ok) {
      RecordFailure(__FILE__, __LINE__,
                    "g_Graphics->_device->CreateDepthStencilView( depthStencil->texture.ptr, NULL, "
                    "&depthStencil->view.ptr)");
    }
  }
  if (ok) {
    // std::move leaves rt and depthStencil empty, so nothing after these two lines may use them.
    record.renderTarget = AddRenderTarget(std::move(rt));
    record.depthStencil = AddDepthStencil(std::move(depthStencil));
    record.width = record.desc.BufferDesc.Width;
    record.height = record.desc.BufferDesc.Height;
    record.viewport = Viewport{0, 0, float(record.width), float(record.height), 0, 1};
  }
  return LeaveScope();
}

}  // namespace kelv
