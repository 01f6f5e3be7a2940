#pragma once
// The graphics code speaks the GPU layer's Direct3D names (DXGI_FORMAT_R32_UINT, D3D11_BLEND_ONE,
// ...) as they stand, so start-up checks record exactly the expressions written here.

#include "platform/gpu_context.hpp"
#include "platform/gpu_device.hpp"
#include "platform/gpu_swap_chain.hpp"

namespace kelv {
using namespace kelv::platform;  // NOLINT: the layer's names are the vocabulary of this code
}  // namespace kelv
