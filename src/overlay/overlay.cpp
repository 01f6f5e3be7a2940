/*
 * Feeds window messages into a Dear ImGui context and, once per frame, builds the overlay's panels
 * and hands the result to the renderer. Init has to succeed before TakesMessage or Draw do
 * anything with ImGui. Messages change ImGui's input state between frames, and Draw then consumes
 * that state through NewFrame, collects the pass timings, builds the panels and renders them over
 * the back buffer. Frame times go into a ring even while the overlay is hidden.
 */
#include "overlay/overlay.hpp"

#include <imgui.h>

#include <algorithm>

#include "core/log.hpp"
#include "engine/demo_engine.hpp"
#include "graphics/graphics.hpp"
#include "platform/system/clock.hpp"
#include "platform/window/clipboard.hpp"
#include "platform/window/keyboard.hpp"

namespace kelv {

// The ring has its full size from the start, so each slot can be read before it has been written;
// those frames show as zeros.
Overlay::Overlay() : _history(FRAME_HISTORY) {}

Overlay::~Overlay() {
  // DestroyContext takes null to mean the current context, so an overlay without one of its own
  // must not call it.
  if (_imgui) ImGui::DestroyContext(_imgui);
}

bool Overlay::Init(GraphicsContext* context, uint32_t width, uint32_t height, OverlayLinks links) {
  _links = std::move(links);
  _width = width;
  _height = height;
  _imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(_imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the panels' places are fixed; nothing is written beside the demo
  io.LogFilename = nullptr;
  io.DisplaySize = ImVec2(float(width), float(height));
  io.SetClipboardTextFn = [](void*, const char* text) { SetClipboardText(text); };
  // Keys by virtual-key code, as the window's messages carry them.
  const std::pair<ImGuiKey_, int> keys[] = {
      {ImGuiKey_Tab, VK_TAB},       {ImGuiKey_LeftArrow, VK_LEFT}, {ImGuiKey_RightArrow, VK_RIGHT},
      {ImGuiKey_UpArrow, VK_UP},    {ImGuiKey_DownArrow, VK_DOWN}, {ImGuiKey_PageUp, VK_PRIOR},
      {ImGuiKey_PageDown, VK_NEXT}, {ImGuiKey_Home, VK_HOME},      {ImGuiKey_End, VK_END},
      {ImGuiKey_Insert, VK_INSERT}, {ImGuiKey_Delete, VK_DELETE},  {ImGuiKey_Backspace, VK_BACK},
      {ImGuiKey_Space, VK_SPACE},   {ImGuiKey_Enter, VK_RETURN},   {ImGuiKey_Escape, VK_ESCAPE},
      {ImGuiKey_A, 'A'},            {ImGuiKey_C, 'C'},             {ImGuiKey_V, 'V'},
      {ImGuiKey_X, 'X'},            {ImGuiKey_Y, 'Y'},             {ImGuiKey_Z, 'Z'},
  };
  // KeyMap holds indices into KeysDown. TakesMessage fills KeysDown by wParam, so both sides must
  // use virtual-key codes.
  for (const auto& [key, vk] : keys) io.KeyMap[key] = vk;
  ImGui::StyleColorsDark();
  ImGui::GetStyle().Alpha = 0.92f;
  // This comes after CreateContext, because the renderer takes the font atlas from the current
  // context. A failure leaves _ready false, which keeps TakesMessage and Draw idle.
  _ready = _renderer.Init(context);
  return _ready;
}

void Overlay::Toggle() {
  _shown = !_shown;
  LOG_INFO_NP << "overlay: " << (_shown ? "shown" : "hidden");
  if (!_shown) return;
  // What a hidden overlay missed: buttons and keys held then are up by now as far as it knows.
  ImGui::SetCurrentContext(_imgui);
  ImGuiIO& io = ImGui::GetIO();
  std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
  std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
  // Pass timing starts when the overlay is first shown, and hiding the overlay does not turn it
  // off here.
  if (g_Graphics && !g_Graphics->GetPassTimer()) g_Graphics->EnablePassTimer();
}

bool Overlay::TakesMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (!_shown || !_ready) return false;
  ImGui::SetCurrentContext(_imgui);
  ImGuiIO& io = ImGui::GetIO();
  auto button = [&](int index, bool down) {
    if (down) {
      io.MouseDown[index] = true;
      // Remembered until the next NewFrame, so that a release arriving before then is deferred
      // instead of erasing the press.
      _pressedThisFrame[index] = true;
      _releaseNextFrame[index] = false;
    } else if (_pressedThisFrame[index]) {
      _releaseNextFrame[index] = true;  // pressed and released between two frames
    } else {
      io.MouseDown[index] = false;
    }
    return io.WantCaptureMouse;
  };
  switch (message) {
    case WM_MOUSEMOVE:
      io.MousePos = ImVec2(float(GET_X_LPARAM(lParam)), float(GET_Y_LPARAM(lParam)));
      return io.WantCaptureMouse;
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: return button(0, message == WM_LBUTTONDOWN);
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: return button(1, message == WM_RBUTTONDOWN);
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: return button(2, message == WM_MBUTTONDOWN);
    case WM_MOUSEWHEEL:
      // One wheel notch is a delta of 120 and adds 1.0. Adding keeps several notches that arrive
      // between two frames.
      io.MouseWheel += float(GET_WHEEL_DELTA_WPARAM(wParam)) / float(WHEEL_DELTA);
      return io.WantCaptureMouse;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      const bool down = message == WM_KEYDOWN;
      // KeysDown has 512 entries, so a larger code must not index it.
      if (wParam < 512) io.KeysDown[wParam] = down;
      if (wParam == VK_SHIFT) io.KeyShift = down;
      if (wParam == VK_CONTROL) io.KeyCtrl = down;
      if (wParam == VK_MENU) io.KeyAlt = down;
      return io.WantCaptureKeyboard;
    }
    case WM_CHAR:
      io.AddInputCharacterUTF16(ImWchar16(wParam));
      return io.WantCaptureKeyboard;
    default:
      return false;
  }
}

void Overlay::NewFrame(float seconds) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(float(_width), float(_height));
  // ImGui needs a positive time step. The upper bound covers the gap after hiding: ten seconds
  // away count as 0.25 s.
  io.DeltaTime = std::clamp(seconds, 1.0f / 1000.0f, 0.25f);
  // A release that came with the last frame's press: that frame held the button down throughout.
  for (int i = 0; i < 3; ++i) {
    // For a click that falls between two frames, the first NewFrame only marks the release as due
    // and the second one clears MouseDown.
    if (_releaseDue[i]) io.MouseDown[i] = false;
    _releaseDue[i] = _releaseNextFrame[i];
    _pressedThisFrame[i] = _releaseNextFrame[i] = false;
  }
  ImGui::NewFrame();
}

void Overlay::Draw(DemoEngine& engine, const FrameTimes& times) {
  _history[size_t(_historyNext)] = times;
  _historyNext = (_historyNext + 1) % FRAME_HISTORY;
  if (!_shown || !_ready) return;
  ImGui::SetCurrentContext(_imgui);
  const int64_t now = platform::PerformanceCounter();
  NewFrame(_lastFrame == 0 ? 1.0f / 60.0f : float(double(now - _lastFrame) / double(COUNTER_FREQUENCY)));
  _lastFrame = now;
  if (_spans.empty()) _spans = SpansOf(engine);
  TakePasses();
  TimelinePanel(engine);
  FramePanel(engine);
  ValuesPanel(engine);
  SyncPanel(engine);
  CameraPanel(engine);
  ImGui::Render();
  // Over the finished picture, whatever the effect's last pass left bound.
  g_Graphics->GetGraphicsContext()->SetSwapChain(g_Graphics->DefaultSwapChainHandle());
  _renderer.Draw(*ImGui::GetDrawData(), _width, _height, double(engine.Pos()) / double(COUNTER_FREQUENCY));
}

// Each effect's passes of its latest whole frame: a pass of index 0 starts the next frame.
void Overlay::TakePasses() {
  PassTimer* timer = g_Graphics ? g_Graphics->GetPassTimer() : nullptr;
  if (!timer) return;
  const std::vector<PassTimer::Pass> passes = _links.statsCollects ? timer->LastCollected() : timer->Collect();
  for (const PassTimer::Pass& pass : passes) {
    std::vector<PassTimer::Pass>& frame = _collecting[pass.effect];
    // Passes 0, 1, 2, 0 publish the first three as a whole frame when the second 0 arrives, and
    // that 0 opens the next. Until then the panel keeps the previous whole frame.
    if (pass.index == 0 && !frame.empty()) {
      _passes[pass.effect] = std::move(frame);
      // A moved-from vector has no guaranteed content, so it is emptied before the new frame's
      // passes go in.
      frame.clear();
    }
    frame.push_back(pass);
  }
}

}  // namespace kelv
