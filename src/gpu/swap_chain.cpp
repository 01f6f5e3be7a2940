#include "gpu/swap_chain.hpp"

#include <cstring>
#include <string>

#include "core/log.hpp"
#include "gpu/context.hpp"
#include "gpu/gl_context.hpp"
#include "gpu/opengl.hpp"

namespace kelv::gpu {

HResult CreateSwapChain(Device* device, const SwapChainDesc* desc, SwapChain** out) {
  *out = nullptr;
  if (!device || !desc || desc->BufferDesc.Width == 0 || desc->BufferDesc.Height == 0 ||
      desc->BufferDesc.Format != DXGI_FORMAT_R8G8B8A8_UNORM || desc->SampleDesc.Count != 1)
    return E_INVALIDARG;
  if (desc->OutputWindow) {
    std::string problem;
    if (!MakeGlCurrent(device->Gl(), desc->OutputWindow, problem)) {
      LOG_WARN << "The output window cannot show OpenGL: " << problem;
      return E_INVALIDARG;
    }
    if (!desc->Windowed && !SetGlFullScreen(desc->OutputWindow, problem)) LOG_WARN << "Full screen: " << problem;
  }

  Texture2DDesc bufferDesc;
  bufferDesc.Width = desc->BufferDesc.Width;
  bufferDesc.Height = desc->BufferDesc.Height;
  bufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  bufferDesc.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
  Texture2D* backBuffer = nullptr;
  HResult result = device->CreateTexture2D(&bufferDesc, nullptr, &backBuffer);
  if (Failed(result)) return result;

  SwapChain* swapChain = new SwapChain();
  swapChain->_device = device;
  swapChain->_desc = *desc;
  swapChain->_backBuffer = backBuffer;
  glCreateFramebuffers(1, &swapChain->_readFramebuffer);
  glNamedFramebufferTexture(swapChain->_readFramebuffer, GL_COLOR_ATTACHMENT0,
                            backBuffer->_glTexture, 0);
  glNamedFramebufferReadBuffer(swapChain->_readFramebuffer, GL_COLOR_ATTACHMENT0);
  *out = swapChain;
  return S_OK;
}

SwapChain::~SwapChain() {
  // The output window may be gone by now; the context goes back to the device's own window.
  std::string problem;
  MakeGlCurrent(_device->Gl(), nullptr, problem);
  glDeleteFramebuffers(1, &_readFramebuffer);
  for (ReadBackSlot& slot : _readBackSlots) {
    if (slot.fence) glDeleteSync(static_cast<GLsync>(slot.fence));
    if (slot.buffer) glDeleteBuffers(1, &slot.buffer);
  }
}

HResult SwapChain::GetBuffer(uint32_t index, Texture2D** out) {
  *out = index == 0 ? _backBuffer : nullptr;
  return index == 0 ? S_OK : E_INVALIDARG;
}

HResult SwapChain::Present(uint32_t syncInterval, uint32_t) {
  const platform::HWND window = _desc.OutputWindow;
  if (!window) return S_OK;
  std::string problem;
  if (!MakeGlCurrent(_device->Gl(), window, problem)) return E_FAIL;
  const int32_t interval = syncInterval > 0 ? 1 : 0;
  if (interval != _swapInterval) {
    SetGlSwapInterval(interval);
    _swapInterval = interval;
  }
  // The back buffer keeps its top row in row 0; the window shows row 0 at the bottom, so the copy
  // turns the image over.
  int width = 0, height = 0;
  GetGlDrawableSize(window, &width, &height);
  const GLint bufferWidth = GLint(_desc.BufferDesc.Width), bufferHeight = GLint(_desc.BufferDesc.Height);
  DeviceContext* context = ImmediateContext();
  context->EndScene();  // the frame's last scene, then the copy's own
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_SCISSOR_TEST);  // a scissored draw may have left it on; the copy is the whole image
  glBlitNamedFramebuffer(_readFramebuffer, 0, 0, 0, bufferWidth, bufferHeight, 0, height, width, 0,
                         GL_COLOR_BUFFER_BIT, GL_LINEAR);
  context->EndScene();
  SwapGlWindow(window);
  context->InvalidateGlState();  // the copy bound the window's framebuffer and opened a write mask
  return GlFailed() ? E_FAIL : S_OK;
}

DeviceContext* SwapChain::ImmediateContext() const {
  DeviceContext* context = nullptr;
  _device->GetImmediateContext(&context);
  return context;
}

bool SwapChain::ReadBackBuffer(std::vector<uint8_t>& rgba8) {
  return ImmediateContext()->ReadTexture(_backBuffer, rgba8);
}

// glReadPixels from the framebuffer holding the back buffer gives row 0 first, as ReadTexture
// does: the same bytes in the same order, with nothing turned over.
bool SwapChain::StartReadBack() {
  if (_pendingReadBacks == READ_BACK_SLOTS) return false;
  const GLsizei width = GLsizei(_desc.BufferDesc.Width), height = GLsizei(_desc.BufferDesc.Height);
  ReadBackSlot& slot = _readBackSlots[(_oldestReadBack + _pendingReadBacks) % READ_BACK_SLOTS];
  if (slot.buffer == 0) {
    glCreateBuffers(1, &slot.buffer);
    glNamedBufferStorage(slot.buffer, GLsizeiptr(width) * height * 4, nullptr, GL_MAP_READ_BIT);
  }
  DeviceContext* context = ImmediateContext();
  // The frame's last scene ends first; the driver may copy into the buffer with a scene of its own.
  context->EndScene();
  // Nothing else binds these two targets (the device works through named objects), so they go
  // back to zero rather than to a remembered binding.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, _readFramebuffer);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  context->EndScene();
  slot.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // Sends the frame to the rasteriser now, so it draws while the next frame is prepared.
  glFlush();
  if (GlFailed() || !slot.fence) {
    if (slot.fence) glDeleteSync(static_cast<GLsync>(slot.fence));
    slot.fence = nullptr;
    return false;
  }
  ++_pendingReadBacks;
  return true;
}

bool SwapChain::TakeReadBack(std::vector<uint8_t>& rgba8) {
  if (_pendingReadBacks == 0) return false;
  ReadBackSlot& slot = _readBackSlots[_oldestReadBack];
  _oldestReadBack = (_oldestReadBack + 1) % READ_BACK_SLOTS;
  --_pendingReadBacks;
  const GLsync fence = static_cast<GLsync>(slot.fence);
  slot.fence = nullptr;
  ImmediateContext()->EndScene();  // a wait that flushes would end the scene being recorded
  GLenum waited;
  do waited = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000);
  while (waited == GL_TIMEOUT_EXPIRED);
  glDeleteSync(fence);
  if (waited == GL_WAIT_FAILED) return false;
  const size_t size = size_t(_desc.BufferDesc.Width) * _desc.BufferDesc.Height * 4;
  const void* mapped = glMapNamedBufferRange(slot.buffer, 0, GLsizeiptr(size), GL_MAP_READ_BIT);
  if (!mapped) return false;
  rgba8.resize(size);
  std::memcpy(rgba8.data(), mapped, size);
  return glUnmapNamedBuffer(slot.buffer) == GL_TRUE && !GlFailed();
}

}  // namespace kelv::gpu
