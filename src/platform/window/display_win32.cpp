// Display modes on Windows: the modes the display device lists.

#include "platform/window/display.hpp"

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::platform {

std::vector<DisplayMode> GetDisplayModes() {
  std::vector<DisplayMode> all, deep;
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  for (DWORD i = 0; EnumDisplaySettingsW(nullptr, i, &mode); ++i) {
    if (mode.dmPelsWidth == 0 || mode.dmPelsHeight == 0) continue;
    // 0 and 1 Hz mean "the hardware's default rate": not known here.
    const uint32_t hertz = mode.dmDisplayFrequency > 1 ? uint32_t(mode.dmDisplayFrequency) : 0;
    const DisplayMode m{uint32_t(mode.dmPelsWidth), uint32_t(mode.dmPelsHeight), hertz, 1};
    all.push_back(m);
    if (mode.dmBitsPerPel >= 24) deep.push_back(m);
  }
  if (all.empty() && EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode))
    all.push_back(
        {uint32_t(mode.dmPelsWidth), uint32_t(mode.dmPelsHeight), uint32_t(mode.dmDisplayFrequency), 1});
  return deep.empty() ? all : deep;
}

int GetSystemMetrics(int index) {
  if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
  return ::GetSystemMetrics(index);
}

// A hidden window of the desktop carries the GL context everywhere on Windows.
void DrawWithoutDisplay() {}

}  // namespace kelv::platform
