#pragma once
// Graphics adapters, the raw list the mode dialog builds its choices from, each with the display
// modes of the display it drives.

#include <string>
#include <string_view>
#include <vector>

#include "platform/window/display.hpp"

namespace kelv::gpu {

struct GraphicsAdapter {
  std::string description;                   // the OpenGL renderer string
  bool software = false;                     // a software rasteriser (llvmpipe and kin)
  bool hasOutput = false;                    // a display is attached: the modes are that display's
  std::vector<platform::DisplayMode> modes;  // as the system lists them, unmerged and unsorted
};

// The adapters the device can use, software rasterisers after the others. OpenGL shows one
// renderer per display connection, so the list has one entry, or none without a display or GL.
// Opens a hidden 1x1 GL window for the duration of the call to read the renderer string.
std::vector<GraphicsAdapter> EnumerateAdapters();

// True for renderer strings of software rasterisers.
bool IsSoftwareRenderer(std::string_view renderer);

// Moves software adapters behind the others, keeping the order within each group.
void MoveSoftwareAdaptersBack(std::vector<GraphicsAdapter>& adapters);

}  // namespace kelv::gpu
