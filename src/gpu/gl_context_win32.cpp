// The OpenGL context on Windows: WGL, with a 4.5 core context asked for through
// WGL_ARB_create_context, and every function the layer calls loaded by hand.

#include <string>
#include <vector>

#include "gpu/gl_context.hpp"
#include "gpu/opengl.hpp"
#include "platform/window/native_window.hpp"

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::gpu {

#define ORVANE_GL_FUNCTION(name, type) type name = nullptr;
#include "gpu/gl_functions.inc"
#undef ORVANE_GL_FUNCTION

namespace {

// From WGL_ARB_create_context and WGL_ARB_create_context_profile.
constexpr int WGL_CONTEXT_MAJOR_VERSION_ARB = 0x2091;
constexpr int WGL_CONTEXT_MINOR_VERSION_ARB = 0x2092;
constexpr int WGL_CONTEXT_PROFILE_MASK_ARB = 0x9126;
constexpr int WGL_CONTEXT_CORE_PROFILE_BIT_ARB = 0x0001;
using CreateContextAttribsFn = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
using SwapIntervalFn = BOOL(WINAPI*)(int);

// One pixel format for every window, so the context can move between them.
bool ChoosePixelFormatOf(HDC dc) {
  PIXELFORMATDESCRIPTOR format{};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 24;
  format.cAlphaBits = 8;
  format.iLayerType = PFD_MAIN_PLANE;
  const int chosen = ChoosePixelFormat(dc, &format);
  if (chosen == 0) return false;
  if (GetPixelFormat(dc) == chosen) return true;
  DescribePixelFormat(dc, chosen, sizeof format, &format);
  return SetPixelFormat(dc, chosen, &format) != FALSE;
}

// wglGetProcAddress knows only what came after OpenGL 1.1 (and some drivers answer 1, 2, 3 or -1
// instead of null); the rest is exported by opengl32 itself.
PROC LoadFunction(HMODULE opengl, const char* name) {
  PROC function = wglGetProcAddress(name);
  const auto value = reinterpret_cast<intptr_t>(function);
  if (value >= -1 && value <= 3) function = GetProcAddress(opengl, name);
  return function;
}

bool LoadFunctions(std::string& problem) {
  HMODULE opengl = GetModuleHandleW(L"opengl32.dll");
#define ORVANE_GL_FUNCTION(name, type)                                   \
  name = reinterpret_cast<type>(reinterpret_cast<void*>(LoadFunction(opengl, #name))); \
  if (!name) problem += problem.empty() ? #name : ", " #name;
#include "gpu/gl_functions.inc"
#undef ORVANE_GL_FUNCTION
  if (problem.empty()) return true;
  problem = "OpenGL functions missing: " + problem;
  return false;
}

HDC WindowDc(platform::HWND window) {
  ::HWND native = static_cast<::HWND>(NativeWindow(window));
  return native ? GetDC(native) : nullptr;  // CS_OWNDC: the same DC every time, never released
}

}  // namespace

struct GlContext {
  ::HWND hidden = nullptr;
  HDC hiddenDc = nullptr;
  HGLRC context = nullptr;
};

namespace {

// Every context made and not yet destroyed (the device's, and the adapters' throwaway one while
// it lives).
std::vector<GlContext*>& Contexts() {
  static auto* contexts = new std::vector<GlContext*>;
  return *contexts;
}

// The windows' layer calls this just before it destroys a window. A context current on that
// window's device context goes to its own hidden window: drawing into a destroyed window's
// device context is undefined, and the next MakeGlCurrent would not know where the context was.
void ReleaseWindow(void* native) {
  const HDC current = wglGetCurrentDC();
  if (!current || WindowFromDC(current) != static_cast<::HWND>(native)) return;
  const HGLRC context = wglGetCurrentContext();
  for (const GlContext* made : Contexts()) {
    if (made->context == context) {
      wglMakeCurrent(made->hiddenDc, made->context);
      return;
    }
  }
  wglMakeCurrent(nullptr, nullptr);
}

}  // namespace

GlContext* CreateGlContext(std::string& problem) {
  auto* made = new GlContext;
  Contexts().push_back(made);
  platform::SetNativeWindowRelease(&ReleaseWindow);
  made->hidden = static_cast<::HWND>(platform::CreateHiddenNativeWindow());
  made->hiddenDc = made->hidden ? GetDC(made->hidden) : nullptr;
  if (!made->hiddenDc || !ChoosePixelFormatOf(made->hiddenDc)) {
    problem = made->hidden ? platform::Win32Error("Choosing an OpenGL pixel format") : "No window for OpenGL";
    DestroyGlContext(made);
    return nullptr;
  }
  // A legacy context first: only a current context can hand out wglCreateContextAttribsARB.
  HGLRC legacy = wglCreateContext(made->hiddenDc);
  if (!legacy || !wglMakeCurrent(made->hiddenDc, legacy)) {
    problem = platform::Win32Error("wglCreateContext");
    if (legacy) wglDeleteContext(legacy);
    DestroyGlContext(made);
    return nullptr;
  }
  auto createContextAttribs = reinterpret_cast<CreateContextAttribsFn>(
      reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
  const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 4, WGL_CONTEXT_MINOR_VERSION_ARB, 5,
                            WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
  if (createContextAttribs) made->context = createContextAttribs(made->hiddenDc, nullptr, attributes);
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(legacy);
  if (!made->context || !wglMakeCurrent(made->hiddenDc, made->context)) {
    problem = "OpenGL 4.5 context: the driver offers none";
    DestroyGlContext(made);
    return nullptr;
  }
  if (!LoadFunctions(problem)) {
    DestroyGlContext(made);
    return nullptr;
  }
  return made;
}

void DestroyGlContext(GlContext* context) {
  if (!context) return;
  std::erase(Contexts(), context);
  if (context->context) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context->context);
  }
  if (context->hidden) ::DestroyWindow(context->hidden);
  delete context;
}

bool MakeGlCurrent(GlContext* context, platform::HWND window, std::string& problem) {
  HDC dc = window ? WindowDc(window) : nullptr;
  if (!dc) dc = context->hiddenDc;  // not one of ours: draw nowhere rather than anywhere
  if (wglGetCurrentDC() == dc && wglGetCurrentContext() == context->context) return true;
  if (ChoosePixelFormatOf(dc) && wglMakeCurrent(dc, context->context)) return true;
  problem = platform::Win32Error("wglMakeCurrent");
  wglMakeCurrent(context->hiddenDc, context->context);
  return false;
}

bool SetGlFullScreen(platform::HWND window, std::string& problem) {
  ::HWND native = static_cast<::HWND>(NativeWindow(window));
  if (!native) {
    problem = "not a window of ours";
    return false;
  }
  // A popup over the whole primary display; the display mode was chosen with the window.
  SetWindowLongPtrW(native, GWL_STYLE, WS_POPUP | WS_VISIBLE);
  const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
  if (::SetWindowPos(native, nullptr, 0, 0, width, height, SWP_FRAMECHANGED)) return true;
  problem = platform::Win32Error("SetWindowPos");
  return false;
}

void SetGlSwapInterval(int interval) {
  static auto swapInterval =
      reinterpret_cast<SwapIntervalFn>(reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
  if (swapInterval) swapInterval(interval);
}

void GetGlDrawableSize(platform::HWND window, int* width, int* height) {
  *width = *height = 0;
  RECT client{};
  if (::HWND native = static_cast<::HWND>(NativeWindow(window)); native && ::GetClientRect(native, &client)) {
    *width = client.right;
    *height = client.bottom;
  }
}

void SwapGlWindow(platform::HWND window) {
  if (HDC dc = WindowDc(window)) SwapBuffers(dc);
}

}  // namespace kelv::gpu
