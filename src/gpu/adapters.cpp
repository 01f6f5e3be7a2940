/*
 * Recognises software rasterisers by their renderer string and sorts them last.
 */
#include "gpu/adapters.hpp"

#include <algorithm>

namespace kelv::gpu {

bool IsSoftwareRenderer(std::string_view renderer) {
  for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR"}) {
    // Case-sensitive, and found anywhere in the string, so driver details around the name do not
    // matter.
    if (renderer.find(name) != std::string_view::npos) return true;
  }
  return false;
}

void MoveSoftwareAdaptersBack(std::vector<GraphicsAdapter>& adapters) {
  std::stable_partition(adapters.begin(), adapters.end(), [](const GraphicsAdapter& a) { return !a.software; });
}

}  // namespace kelv::gpu
