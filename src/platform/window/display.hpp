#pragma once
// The display modes of the primary display, the raw list the mode dialog builds its choices from.
// Merging, sorting, labelling and preselecting are the dialog's business, not this layer's. And
// the choice of drawing with no display at all, for a capture.

#include <cstdint>
#include <vector>

namespace kelv::platform {

struct DisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refreshNumerator = 0;    // refresh rate as a fraction: whole hertz, over 1
  uint32_t refreshDenominator = 1;  // 0 Hz when the system does not know the rate
};

// The display modes of the primary display in the system's order, 24 bits per pixel or more (every
// mode when the display reports no such mode). Empty without a display.
std::vector<DisplayMode> GetDisplayModes();

// The primary display's size in pixels, 0 when unknown.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int index);

// For a program that shows no window (a capture): where no display server is named, the GL
// context is made on a driver that needs none, rendering off screen through EGL (on the GPU where
// its driver offers EGL, else in software), instead of each display system being tried in turn.
// Call before anything starts the video layer. A display that is named, or a driver the person
// chose (SDL_VIDEODRIVER on Linux), is used as it stands; Windows needs no display server.
void DrawWithoutDisplay();

}  // namespace kelv::platform
