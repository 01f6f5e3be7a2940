// The demo's window on Windows: a Win32 window whose procedure turns the input the program reads
// into the layer's queued messages, so the window procedure above runs as on Linux.

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system/debugger.hpp"
#include "platform/window/keyboard.hpp"
#include "platform/window/native_window.hpp"
#include "platform/window/window.hpp"
#include "platform/window/window_object.hpp"

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::platform {
namespace {

constexpr wchar_t WINDOW_CLASS[] = L"orvane";

NativeWindowRelease g_release = nullptr;

void Complain(const char* what) { DebugOutput((Win32Error(what) + "\n").c_str()); }

class TopWindow final : public Window {
 public:
  TopWindow(::HWND native, WNDPROC procedure, bool fullScreen)
      : _native(native), _procedure(procedure), _fullScreen(fullScreen) {}

  LRESULT Receive(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    if (_procedure) return _procedure(this, message, wParam, lParam);
    return DefWindowProc(this, message, wParam, lParam);
  }

  Rect ClientRect() const override {
    RECT r{};
    ::GetClientRect(_native, &r);
    return {r.left, r.top, r.right, r.bottom};
  }

  Rect WindowRect() const override {
    RECT r{};
    ::GetWindowRect(_native, &r);
    return {r.left, r.top, r.right, r.bottom};
  }

  void Place(int x, int y, int cx, int cy, uint32_t flags) override {
    ::SetWindowPos(_native, nullptr, x, y, cx, cy, flags | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void Show(bool visible) override { ::ShowWindow(_native, visible ? SW_SHOW : SW_HIDE); }

  // As on Win32, the procedure hears WM_DESTROY while the window is still there. The handle then
  // leaves the live set, before the Win32 window goes, so that nothing the system sends while it
  // goes reaches the program's procedure.
  bool Destroy() override {
    Receive(WM_DESTROY, 0, 0);
    Retire();
    DestroyNative();
    return true;
  }

  // Destroys the Win32 window, once: whatever draws into it lets go of it first, and a display mode
  // changed for full screen goes back to the desktop's. NativeWindow gives null from here on, so
  // the GL context draws into its own hidden window rather than into a dead one.
  void DestroyNative() {
    if (!_native) return;
    if (g_release) g_release(_native);
    if (_fullScreen) ChangeDisplaySettingsW(nullptr, 0);
    ::HWND native = _native;
    _native = nullptr;
    if (!::DestroyWindow(native)) Complain("DestroyWindow");
  }

  ::HWND Native() const { return _native; }

 private:
  ::HWND _native;
  WNDPROC _procedure;
  bool _fullScreen;
};

// Every window ever made; records stay until the process ends (see NativeWindow).
std::vector<TopWindow*>& Windows() {
  static auto* windows = new std::vector<TopWindow*>;
  return *windows;
}

TopWindow* Find(::HWND native) {
  for (TopWindow* window : Windows()) {
    if (window->Native() == native && IsWindow(window)) return window;
  }
  return nullptr;
}

// At the program's end (atexit), the windows it never destroyed: the demo's window after Escape or
// a stop request. The program is done with them (its procedure is not called again) and the GL
// context is gone. The thread returning from main runs this: the one that made the windows, and
// the only one that may destroy them.
void DestroyRemainingWindows() {
  for (TopWindow* window : Windows()) {
    window->Retire();
    window->DestroyNative();
  }
}

// The keyboard state keeps the side of Shift, Ctrl and Alt; key messages name only the modifier.
uint8_t SidedKey(::WPARAM vk, ::LPARAM lParam) {
  const bool extended = (lParam >> 24) & 1;
  switch (vk) {
    case VK_SHIFT: {
      const UINT scanCode = UINT(lParam >> 16) & 0xFF;
      return uint8_t(MapVirtualKeyW(scanCode, MAPVK_VSC_TO_VK_EX));
    }
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return uint8_t(vk);
  }
}

uint8_t ButtonKey(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: return VK_LBUTTON;
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: return VK_RBUTTON;
    default: return VK_MBUTTON;
  }
}

// Input the program reads goes to the layer's queue, as the SDL events do on Linux; everything
// else (painting, moving, the system menu) is the system's business.
LRESULT CALLBACK ReceiveNative(::HWND native, UINT message, ::WPARAM wParam, ::LPARAM lParam) {
  TopWindow* window = Find(native);
  if (!window) return DefWindowProcW(native, message, wParam, lParam);
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      SetKeyDown(SidedKey(wParam, lParam), message == WM_KEYDOWN);
      QueueMessage({window, message, WPARAM(wParam), LPARAM(lParam)});
      return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:  // Alt and F10: held keys are recorded, Alt+F4 stays the system's
      SetKeyDown(SidedKey(wParam, lParam), message == WM_SYSKEYDOWN);
      break;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: {
      const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
      SetKeyDown(ButtonKey(message), down);
      if (down) SetCapture(native);
      else if (!(MouseKeyFlags() & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) ReleaseCapture();
      QueueMessage({window, message, MouseKeyFlags(), LPARAM(lParam)});
      return 0;
    }
    case WM_CHAR:  // typed text, made by the pump's TranslateMessage
      QueueMessage({window, message, WPARAM(wParam), LPARAM(lParam)});
      return 0;
    case WM_MOUSEMOVE:
      QueueMessage({window, message, MouseKeyFlags(), LPARAM(lParam)});
      return 0;
    case WM_MOUSEWHEEL:
      QueueMessage({window, message, WPARAM(wParam), LPARAM(lParam)});
      return 0;
    case WM_CLOSE:  // the close box and Alt+F4: the program's procedure decides
      QueueMessage({window, WM_CLOSE, 0, 0});
      return 0;
    case WM_KILLFOCUS:  // keys released elsewhere never reach this window: none is held now
      for (int vk = 1; vk < 256; ++vk) SetKeyDown(uint8_t(vk), false);
      break;
    default:
      break;
  }
  return DefWindowProcW(native, message, wParam, lParam);
}

bool RegisterWindowClass() {
  static bool registered = false;
  if (registered) return true;
  SetProcessDPIAware();  // sizes are pixels, not scaled by the desktop's zoom
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;  // OpenGL keeps one device context per window
  windowClass.lpfnWndProc = ReceiveNative;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = WINDOW_CLASS;
  if (!RegisterClassExW(&windowClass)) {
    Complain("RegisterClassEx");
    return false;
  }
  std::atexit(DestroyRemainingWindows);
  registered = true;
  return true;
}

// Switches the display to the mode closest to width x height (at refreshRate, when given).
bool ChangeDisplayMode(int width, int height, int refreshRate) {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = DWORD(width);
  mode.dmPelsHeight = DWORD(height);
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  if (refreshRate > 0) {
    mode.dmDisplayFrequency = DWORD(refreshRate);
    mode.dmFields |= DM_DISPLAYFREQUENCY;
  }
  return ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

}  // namespace

HWND CreateAppWindow(const WindowDesc& desc) {
  if (desc.width <= 0 || desc.height <= 0 || !RegisterWindowClass()) return nullptr;
  bool fullScreen = desc.fullscreen;
  if (fullScreen && !ChangeDisplayMode(desc.width, desc.height, desc.refreshRate)) {
    DebugOutput("Full-screen refused, staying windowed\n");
    fullScreen = false;
  }
  // Windowed: a fixed-size frame around a client area of exactly the asked size.
  const DWORD style = fullScreen ? WS_POPUP : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame{0, 0, desc.width, desc.height};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  const int x = fullScreen ? 0 : int(CW_USEDEFAULT), y = fullScreen ? 0 : int(CW_USEDEFAULT);
  ::HWND native = CreateWindowExW(0, WINDOW_CLASS, Utf16(desc.title).c_str(), style, x, y,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
  if (!native) {
    Complain("CreateWindowEx");
    if (fullScreen) ChangeDisplaySettingsW(nullptr, 0);
    return nullptr;
  }
  auto* window = new TopWindow(native, desc.procedure, fullScreen);
  Windows().push_back(window);
  ::ShowWindow(native, SW_SHOW);
  SetForegroundWindow(native);
  return window;
}

std::string Win32Error(const char* what) {
  return std::string(what) + " failed (Win32 error " + std::to_string(GetLastError()) + ")";
}

void SetNativeWindowRelease(NativeWindowRelease release) { g_release = release; }

void* NativeWindow(HWND window) {
  for (TopWindow* record : Windows()) {
    if (record == window) return record->Native();
  }
  return nullptr;
}

void* CreateHiddenNativeWindow() {
  if (!RegisterWindowClass()) return nullptr;
  ::HWND native = CreateWindowExW(0, WINDOW_CLASS, L"orvane", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
  if (!native) Complain("CreateWindowEx");
  return native;
}

bool SetWindowText(HWND window, const char* text) {
  ::HWND native = static_cast<::HWND>(NativeWindow(window));
  return native && SetWindowTextW(native, Utf16(text).c_str());
}

int ShowCursor(bool show) { return ::ShowCursor(show ? TRUE : FALSE); }

void PumpWindowEvents() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {  // only the layer's queue hands out WM_QUIT; keep the code
      PostQuitMessage(int(msg.wParam));
      continue;
    }
    ::TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace kelv::platform
