#pragma once
// Soft point sprites, as the landscape (its lights and its boids) and the tunnel (its ropes'
// beads and its trail) draw them: one float3 point per sprite in a dynamic vertex buffer, widened
// into a camera-facing square by the geometry stage, added into the target without writing depth,
// and faded by the pixel stage where it nears the scene's depth, which it reads as a texture.

#include <cstdint>

#include "core/object_handle.hpp"
#include "graphics/gpu_objects.hpp"

namespace kelv {

class GraphicsContext;

// A sprite bundle's description with room for `points` points; the caller names the three shaders
// and sets a rasterizer state where the squares may face away from it.
BundleOptions PointSpriteOptions(int32_t points);

// Draws `count` points of the bound sprite bundle with the sprite picture at t0 and the scene's
// depth at t1, then unbinds both, so the depth buffer can be a target again.
void DrawPointSprites(GraphicsContext* ctx, ObjectHandle picture, ObjectHandle depth, int32_t count);

}  // namespace kelv
