#pragma once
// Graphics adapters and display modes, the raw lists the mode dialog builds its choices from.
// Merging, sorting, labelling and preselecting are the dialog's business, not this layer's.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelv::platform {

struct DisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refreshNumerator = 0;    // refresh rate as a fraction: whole hertz, over 1
  uint32_t refreshDenominator = 1;  // 0 Hz when the system does not know the rate
};

struct GraphicsAdapter {
  std::string description;          // the OpenGL renderer string
  bool software = false;            // a software rasteriser (llvmpipe and kin)
  bool hasOutput = false;           // a display is attached: the modes are that display's
  std::vector<DisplayMode> modes;   // as the system lists them, unmerged and unsorted
};

// The adapters the device can use, software rasterisers after the others. OpenGL shows one
// renderer per display connection, so the list has one entry, or none without a display or GL.
// Opens a hidden 1x1 GL window for the duration of the call to read the renderer string.
std::vector<GraphicsAdapter> EnumerateAdapters();

// The display modes of the primary display in the system's order, 24 bits per pixel or more (every
// mode when the display reports no such mode). Empty without a display.
std::vector<DisplayMode> GetDisplayModes();

// True for renderer strings of software rasterisers.
bool IsSoftwareRenderer(std::string_view renderer);

// Moves software adapters behind the others, keeping the order within each group.
void MoveSoftwareAdaptersBack(std::vector<GraphicsAdapter>& adapters);

}  // namespace kelv::platform
