#pragma once
// The display modes of the primary display, the raw list the mode dialog builds its choices from.
// Merging, sorting, labelling and preselecting are the dialog's business, not this layer's.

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

}  // namespace kelv::platform
