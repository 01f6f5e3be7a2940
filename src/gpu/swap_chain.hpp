#pragma once
// The swap chain: an offscreen RGBA8 back buffer that Present copies to a window, in the shape of a
// DXGI swap chain. The back buffer is an ordinary render-target texture (row 0 at the top), so the
// program draws into it as into any other target; Present shows its top row at the window's top.
//
//   SwapChainDesc desc;
//   desc.BufferDesc.Width = 1280; desc.BufferDesc.Height = 720;
//   desc.OutputWindow = window;  // null: no window, for captures and tests
//   SwapChain* swapChain = nullptr;
//   CreateSwapChain(device, &desc, &swapChain);
//   swapChain->GetBuffer(0, IID_PPV_ARGS(&backBuffer));
//   ...
//   swapChain->Present(vsync ? 1 : 0, 0);

#include <cstdint>
#include <vector>

#include "gpu/device.hpp"
#include "platform/window/messages.hpp"

// Direct3D code names the interface it asks for next to the out pointer; here the pointer's type
// says it all, so the macro passes the pointer on.
#define IID_PPV_ARGS(pointer) (pointer)

namespace kelv::gpu {

constexpr uint32_t DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
constexpr uint32_t DXGI_SWAP_EFFECT_DISCARD = 0;

struct SwapChainDesc {
  struct {
    uint32_t Width = 0;
    uint32_t Height = 0;
    struct {
      uint32_t Numerator = 0;
      uint32_t Denominator = 0;
    } RefreshRate;
    gpu::Format Format = DXGI_FORMAT_R8G8B8A8_UNORM;  // the only back-buffer format
    uint32_t ScanlineOrdering = 0;
    uint32_t Scaling = 0;
  } BufferDesc;
  gpu::SampleDesc SampleDesc;  // one sample only
  uint32_t BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  uint32_t BufferCount = 2;
  platform::HWND OutputWindow = nullptr;         // a window made by CreateAppWindow, or null for none
  bool Windowed = true;                // false: the window goes full screen at its mode
  uint32_t SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
  uint32_t Flags = 0;
};

class SwapChain {
 public:
  ~SwapChain();
  SwapChain(const SwapChain&) = delete;
  SwapChain& operator=(const SwapChain&) = delete;

  // Buffer 0 is the back buffer (bind flags render target and shader resource).
  HResult GetBuffer(uint32_t index, Texture2D** out);
  void GetDesc(SwapChainDesc* desc) const { *desc = _desc; }

  // Copies the back buffer to the window, scaled to its drawable size, and shows it; syncInterval 1
  // waits for the vertical blank, 0 does not. Without a window it does nothing.
  HResult Present(uint32_t syncInterval, uint32_t flags);

  // The back buffer's pixels, RGBA8, top row first. Waits for everything drawn so far.
  bool ReadBackBuffer(std::vector<uint8_t>& rgba8);

  // The same pixels without waiting, for a capture: StartReadBack queues a copy of the back buffer
  // as it will be once the frame's drawing is done, and returns at once; TakeReadBack gives the
  // oldest started copy, waiting only if the GPU has not reached it yet. A frame or two later it
  // has, so the loop never stalls on the picture it just drew. READ_BACK_SLOTS copies can be
  // started and not taken; StartReadBack is false beyond that (and on a GL error).
  static constexpr int READ_BACK_SLOTS = 3;
  bool StartReadBack();
  bool TakeReadBack(std::vector<uint8_t>& rgba8);
  int PendingReadBacks() const { return _pendingReadBacks; }

 private:
  friend HResult CreateSwapChain(Device* device, const SwapChainDesc* desc, SwapChain** out);
  SwapChain() = default;
  DeviceContext* ImmediateContext() const;  // the device's, which the copies and read-backs go through

  Device* _device = nullptr;
  SwapChainDesc _desc;
  Texture2D* _backBuffer = nullptr;
  uint32_t _readFramebuffer = 0;
  struct ReadBackSlot {
    uint32_t buffer = 0;     // a pixel-pack buffer the size of the back buffer
    void* fence = nullptr;   // signalled once the copy into the buffer is done
  };
  ReadBackSlot _readBackSlots[READ_BACK_SLOTS];
  int _oldestReadBack = 0;
  int _pendingReadBacks = 0;
  int32_t _swapInterval = -1;  // as last given to the window system
};

// Attaches the device's context to the output window (when there is one) and makes the back
// buffer. The caller owns the swap chain and deletes it before the device.
HResult CreateSwapChain(Device* device, const SwapChainDesc* desc, SwapChain** out);

}  // namespace kelv::gpu
