/*
 * Backs window handles with SDL2 windows and turns SDL's input into the Win32-shaped messages a
 * window procedure expects. CreateAppWindow starts the video, makes the window and adds a record
 * to a list that is never trimmed, where later calls look up a handle or an SDL window id.
 * PumpWindowEvents drains SDL's events, sends typed text through QueueTypedText and the rest
 * through TranslateSdlEvent, and only queues the results, so no procedure runs during the pump.
 * TranslateSdlEvent also updates the keyboard state, so it must see events in the order they came.
 */
#include "platform/window/window.hpp"

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/system/debugger.hpp"
#include "platform/window/keyboard.hpp"
#include "platform/window/sdl_events.hpp"
#include "platform/window/window_object.hpp"

namespace kelv::platform {
namespace {

// Frame widths around the client area; all zero stands for a window without a known frame.
struct Borders {
  int top = 0, left = 0, bottom = 0, right = 0;
};

class TopWindow final : public Window {
 public:
  TopWindow(SDL_Window* window, WNDPROC procedure) : _window(window), _procedure(procedure) {}

  // Without a procedure the default one answers, so WM_CLOSE still destroys the window.
  LRESULT Receive(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    if (_procedure) return _procedure(this, message, wParam, lParam);
    return DefWindowProc(this, message, wParam, lParam);
  }

  Rect ClientRect() const override {
    int width = 0, height = 0;
    SDL_GetWindowSize(_window, &width, &height);
    return {0, 0, width, height};
  }

  // SDL places and sizes the client area; Win32 callers speak of the frame around it.
  Rect WindowRect() const override {
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(_window, &x, &y);
    SDL_GetWindowSize(_window, &width, &height);
    Borders b = FrameBorders();
    // A 640 x 480 client area at (100, 100) with borders of 30 on top and 1 elsewhere gives {99,
    // 70, 741, 581}.
    return {x - b.left, y - b.top, x + width + b.right, y + height + b.bottom};
  }

  void Place(int x, int y, int cx, int cy, uint32_t flags) override {
    Borders b = FrameBorders();
    if (!(flags & SWP_NOSIZE)) {
      // The inverse of WindowRect: with borders of 30 on top and 1 elsewhere, an outer 642 x 511
      // becomes a client area of 640 x 480. A size that leaves no client area is skipped, but the
      // move below still happens.
      int width = cx - b.left - b.right, height = cy - b.top - b.bottom;
      if (width > 0 && height > 0) SDL_SetWindowSize(_window, width, height);
    }
    if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(_window, x + b.left, y + b.top);
  }

  void Show(bool visible) override { visible ? SDL_ShowWindow(_window) : SDL_HideWindow(_window); }

  // The SDL window is only hidden: the GL context made on it may outlive this handle.
  bool Destroy() override {
    SDL_HideWindow(_window);
    // The procedure hears WM_DESTROY while the handle is still live; only then does Retire make
    // IsWindow false.
    Receive(WM_DESTROY, 0, 0);
    Retire();
    return true;
  }

  SDL_Window* Sdl() const { return _window; }

 private:
  Borders FrameBorders() const {
    Borders b;
    if (SDL_GetWindowBordersSize(_window, &b.top, &b.left, &b.bottom, &b.right) != 0) b = {};
    return b;
  }

  SDL_Window* _window;
  WNDPROC _procedure;
};

// Every window ever made; records stay until the process ends (see GetSdlWindow).
std::vector<TopWindow*>& Windows() {
  // Allocated once and not freed, so no destructor takes the list away while the program is
  // ending.
  static auto* windows = new std::vector<TopWindow*>;
  return *windows;
}

// A destroyed window keeps its SDL window and id, so the IsWindow test is what stops late events
// from reaching its handle; they get null.
TopWindow* FindWindow(uint32_t sdlWindowId) {
  for (TopWindow* window : Windows()) {
    if (SDL_GetWindowID(window->Sdl()) == sdlWindowId && IsWindow(window)) return window;
  }
  return nullptr;
}

// Starts at 0, which is shown. After two hides (-2) a single show gives -1, still hidden.
int g_cursorCounter = 0;

// Key messages name the modifier, not the side it is on.
uint8_t MessageKey(uint8_t vk) {
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

// Gives 0 for further buttons, which TranslateSdlEvent takes as no message.
uint8_t ButtonKey(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return VK_LBUTTON;
    case SDL_BUTTON_RIGHT: return VK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return VK_MBUTTON;
    default: return 0;
  }
}

// The default is the middle button: the caller has already turned away 0.
uint32_t ButtonMessage(uint8_t vk, bool down) {
  switch (vk) {
    case VK_LBUTTON: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case VK_RBUTTON: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  }
}

// The signed step keeps negative positions: -5 is stored as 0xFFFB, and GET_X_LPARAM reads -5
// back.
LPARAM PackPosition(int x, int y) { return MAKELPARAM(uint16_t(int16_t(x)), uint16_t(int16_t(y))); }

}  // namespace

bool StartVideo() {
  // Only success is remembered; after a failure the next call tries again.
  static bool started = false;
  if (started) return true;
  // Closing the window goes through WM_CLOSE and the window procedure, not through SDL_QUIT.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    DebugOutput((std::string("No display for the window: ") + SDL_GetError() + "\n").c_str());
    return false;
  }
  // Without a display SDL falls back to drivers that draw nowhere; a window there would play the
  // whole demo invisibly, with no key to stop it.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    DebugOutput("orvane: no display to show the window on (is DISPLAY set?); use --capture DIR to render "
                "without one\n");
    // Undoes the start above, so the SDL_WasInit checks elsewhere do not count this driver as a
    // running display.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  started = true;
  return true;
}

HWND CreateAppWindow(const WindowDesc& desc) {
  if (desc.width <= 0 || desc.height <= 0 || !StartVideo()) return nullptr;
  // Created hidden so that the full-screen mode is settled before the window first appears.
  SDL_Window* sdl = SDL_CreateWindow(desc.title ? desc.title : "", SDL_WINDOWPOS_UNDEFINED,
                                     SDL_WINDOWPOS_UNDEFINED, desc.width, desc.height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!sdl) {
    DebugOutput((std::string("SDL_CreateWindow failed: ") + SDL_GetError() + "\n").c_str());
    return nullptr;
  }
  if (desc.fullscreen) {
    // Format 0 and refresh rate 0 state no preference. When no mode fits, full screen is still
    // tried, without a chosen mode.
    SDL_DisplayMode wanted{0, desc.width, desc.height, desc.refreshRate, nullptr};
    SDL_DisplayMode closest{};
    int display = SDL_GetWindowDisplayIndex(sdl);
    if (SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &closest))
      SDL_SetWindowDisplayMode(sdl, &closest);
    if (SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN) != 0)
      DebugOutput((std::string("Full-screen refused, staying windowed: ") + SDL_GetError() + "\n").c_str());
  }
  SDL_ShowWindow(sdl);
  auto* window = new TopWindow(sdl, desc.procedure);
  Windows().push_back(window);
  return window;
}

SDL_Window* GetSdlWindow(HWND window) {
  // Compares pointers without following the handle, and leaves out IsWindow on purpose: a
  // destroyed window must still be found for the GL teardown.
  for (TopWindow* record : Windows()) {
    if (record == window) return record->Sdl();
  }
  return nullptr;
}

bool SetWindowText(HWND window, const char* text) {
  SDL_Window* sdl = GetSdlWindow(window);
  if (!sdl) return false;
  SDL_SetWindowTitle(sdl, text ? text : "");
  return true;
}

int ShowCursor(bool show) {
  g_cursorCounter += show ? 1 : -1;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(g_cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return g_cursorCounter;
}

bool TranslateSdlEvent(const SDL_Event& event, Message* msg) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      uint8_t vk = VirtualKeyFromSdlKeycode(event.key.keysym.sym);
      if (vk == 0) return false;
      bool down = event.type == SDL_KEYDOWN;
      uint8_t state[256];
      // Read before SetKeyDown changes it; afterwards even a first press would look like a repeat.
      GetKeyboardState(state);
      // A release always had the key down before it, as Win32 reports it.
      bool wasDown = !down || (state[vk] & KEY_DOWN_BIT) || event.key.repeat;
      // The state keeps the left or right key, while the message below carries the plain modifier.
      SetKeyDown(vk, down);
      // First press 0x00000001, repeat 0x40000001, release 0xC0000001.
      uint32_t bits = 1u | (wasDown ? 1u << 30 : 0u) | (down ? 0u : 1u << 31);
      *msg = {FindWindow(event.key.windowID), down ? WM_KEYDOWN : WM_KEYUP, MessageKey(vk), LPARAM(bits)};
      return true;
    }
    case SDL_MOUSEMOTION:
      *msg = {FindWindow(event.motion.windowID), WM_MOUSEMOVE, MouseKeyFlags(),
              PackPosition(event.motion.x, event.motion.y)};
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      uint8_t vk = ButtonKey(event.button.button);
      if (vk == 0) return false;
      bool down = event.type == SDL_MOUSEBUTTONDOWN;
      // Done before MouseKeyFlags is read, so a press message includes its own button and a
      // release message does not.
      SetKeyDown(vk, down);
      *msg = {FindWindow(event.button.windowID), ButtonMessage(vk, down), MouseKeyFlags(),
              PackPosition(event.button.x, event.button.y)};
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (event.wheel.y == 0) return false;  // sideways scrolling has no message here
      // A flipped wheel reports the opposite sign; negating it restores the direction
      // WM_MOUSEWHEEL expects.
      int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      TopWindow* window = FindWindow(event.wheel.windowID);
      int x = event.wheel.mouseX, y = event.wheel.mouseY;
      if (window) {  // the wheel message carries screen coordinates
        int left = 0, top = 0;
        SDL_GetWindowPosition(window->Sdl(), &left, &top);
        x += left;
        y += top;
      }
      // One notch towards the user is -120, stored as 0xFF88 in the high word.
      WPARAM wParam = MAKEWPARAM(uint16_t(MouseKeyFlags()), uint16_t(int16_t(notches * WHEEL_DELTA)));
      *msg = {window, WM_MOUSEWHEEL, wParam, PackPosition(x, y)};
      return true;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event != SDL_WINDOWEVENT_CLOSE) return false;
      *msg = {FindWindow(event.window.windowID), WM_CLOSE, 0, 0};
      return true;
    default:
      return false;
  }
}

namespace {

// Typed text as Win32 hands it over: one WM_CHAR per UTF-16 code unit, in order.
void QueueTypedText(const SDL_TextInputEvent& input) {
  TopWindow* window = FindWindow(input.windowID);
  if (!window) return;
  // Unsigned, because lead bytes from 0x80 up would be negative in a signed char and pass the
  // one-byte test.
  const auto* bytes = reinterpret_cast<const unsigned char*>(input.text);
  for (size_t i = 0; i < sizeof(input.text) && bytes[i] != 0;) {
    const unsigned char lead = bytes[i];
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + size_t(length) > sizeof(input.text)) return;  // not UTF-8: the rest is dropped
    // The mask strips the length bits from the lead byte: for C3 A9 it leaves 3, and the loop
    // makes 3 << 6 | 0x29 = 0xE9.
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      // The terminating zero fails this test too, so a sequence cut short is not read past its
      // end.
      if ((bytes[i + size_t(k)] & 0xC0) != 0x80) return;
      code = code << 6 | (bytes[i + size_t(k)] & 0x3F);
    }
    i += size_t(length);
    if (code >= 0x10000) {
      // Beyond 16 bits a character takes a surrogate pair, high half first: 0x1F600 becomes
      // 0xF600, then 0xD83D and 0xDE00.
      code -= 0x10000;
      QueueMessage({window, WM_CHAR, WPARAM(0xD800 + (code >> 10)), 1});
      QueueMessage({window, WM_CHAR, WPARAM(0xDC00 + (code & 0x3FF)), 1});
    } else {
      QueueMessage({window, WM_CHAR, WPARAM(code), 1});
    }
  }
}

}  // namespace

void PumpWindowEvents() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) {  // a signal such as Ctrl+C: close the windows as the user would
      for (TopWindow* window : Windows()) {
        if (IsWindow(window)) QueueMessage({window, WM_CLOSE, 0, 0});
      }
      continue;
    }
    // Handled apart because one text event may make several messages, and TranslateSdlEvent fills
    // just one.
    if (event.type == SDL_TEXTINPUT) {
      QueueTypedText(event.text);
      continue;
    }
    Message msg;
    // Events for no live window are dropped here, since a null hwnd would queue them as thread
    // messages; a key or button among them has still updated the keyboard state.
    if (TranslateSdlEvent(event, &msg) && msg.hwnd) QueueMessage(msg);
  }
}

}  // namespace kelv::platform
