#pragma once
// The graphics code speaks the GPU layer's Direct3D names (DXGI_FORMAT_R32_UINT, D3D11_BLEND_ONE,
// ...) and the platform layer's Win32 ones (HWND, WNDPROC) as they stand, so start-up checks
// record exactly the expressions written here.

#include "gpu/context.hpp"
#include "gpu/device.hpp"
#include "gpu/swap_chain.hpp"
#include "platform/window/messages.hpp"

namespace kelv {
using namespace kelv::gpu;       // NOLINT: the layers' names are the vocabulary of this code
using namespace kelv::platform;  // NOLINT
}  // namespace kelv
