// How Graphics comes into being: the device with its context (through the mode dialog unless the
// command line chose the display), the presets and post-processing, then the window and the
// default swap chain; presentation and teardown.

#include "core/init_sequence.hpp"
#include "core/log.hpp"
#include "graphics/debug_api.hpp"
#include "graphics/finite_check.hpp"
#include "graphics/fullscreen_effect.hpp"
#include "graphics/gpu_objects.hpp"
#include "graphics/graphics.hpp"
#include "graphics/graphics_context.hpp"
#include "graphics/pass_timer.hpp"
#include "platform/dialog/mode_dialog.hpp"
#include "platform/window/display.hpp"
#include "platform/window/window.hpp"

namespace kelv {

bool Graphics::CreateWithConfigDialog(void* hinstance, WNDPROC wndProc) {
  g_Graphics = new Graphics();
  const DisplayChoice* choice = CommandLineDisplay();
  const bool headless = choice && choice->headless;
  if (headless) platform::DrawWithoutDisplay();
  bool quit = false;
  if (!g_Graphics->CreateDevice(hinstance, &quit) || quit) return false;
  g_Graphics->_defaultSwapChainHandle = g_Graphics->CreateDefaultSwapChain(wndProc, headless);
  g_Graphics->_defaultSwapChain = g_Graphics->GetSwapChain(g_Graphics->_defaultSwapChainHandle);
  if (!g_Graphics->_defaultSwapChainHandle) return false;
  if (!g_Graphics->_windowed) platform::ShowCursor(false);
  return true;
}

bool Graphics::CreateDevice(void*, bool* quit) {
  EnterScope();
  *quit = false;
  if (const DisplayChoice* choice = CommandLineDisplay()) {
    // The command line chose: no dialog.
    _adapterIndex = 0;
    _modeIndex = 0;
    _width = choice->width;
    _height = choice->height;
    _windowed = choice->windowed;
    _adapters.assign(1, AdapterInfo{});
    _adapters[0].modes.push_back({_width, _height, {60, 1}});
  } else {
    if (!AskForMode()) {
      *quit = true;
      LeaveScope();
      return true;
    }
  }
  if (!CreateDevice()) {
    RecordFailure(__FILE__, __LINE__, "CreateDevice()");
    if (!_device) return LeaveScope();
  }
  InitDefaultDescs();
  _postProcess = new FullscreenEffect(_graphicsContext);
  INIT_SOFT(_postProcess->Init());
  return LeaveScope();
}

bool Graphics::CreateDevice() {
  FeatureLevel level = FeatureLevel(0);
  if (!gpu::CreateDevice(&_device, &level, &_immediateContext)) return false;
  _featureLevel = level;
  LOG_INFO << "Using adapter: " << _device->AdapterDescription();
  _graphicsContext = new GraphicsContext(_immediateContext);
  return _featureLevel >= D3D_FEATURE_LEVEL_9_3;
}

HWND Graphics::CreateAppWindow(WNDPROC wndProc) {
  platform::WindowDesc desc;
  desc.title = WINDOW_TITLE;
  desc.width = int(_width);
  desc.height = int(_height);
  desc.fullscreen = !_windowed;
  desc.refreshRate = int(RefreshRate(_adapters[size_t(_adapterIndex)].modes[size_t(_modeIndex)]));
  desc.procedure = wndProc;
  HWND window = platform::CreateAppWindow(desc);
  if (!window) return nullptr;
  // Make the client area exactly the chosen size.
  Rect client, outer;
  GetClientRect(window, &client);
  GetWindowRect(window, &outer);
  SetWindowPos(window, nullptr, -1, -1, (outer.right - outer.left) + int(_width) - (client.right - client.left),
               (outer.bottom - outer.top) + int(_height) - (client.bottom - client.top),
               SWP_NOZORDER | SWP_NOOWNERZORDER);
  ShowWindow(window, SW_SHOW);
  return window;
}

void Graphics::Present() {
  if (_defaultSwapChain && _defaultSwapChain->_swapChain) _defaultSwapChain->_swapChain->Present(vsync ? 1 : 0, 0);
}

Graphics::~Graphics() {
  _finiteCheck.reset();  // the watchers hold the context, which goes with the device
  _passTimer.reset();
  delete _graphicsContext;
  delete _postProcess;
  for (uint32_t i = 0; i < _swapChains.count; ++i) {
    if (_swapChains.entries[i]) delete _swapChains.entries[i]->_swapChain;
  }
  // The device owns every object in the tables and frees them with itself.
  delete _device;
  if (g_Graphics == this) g_Graphics = nullptr;
}

}  // namespace kelv
