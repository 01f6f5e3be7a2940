#pragma once
// What the intro and the credits share: both lay title pictures over a layer of glowing point
// sprites and tone-map the layers together per channel. Here are where a picture is drawn, a
// loaded picture, the sprite pass's bundle and constant block (clip_sprites.hlsli) and the
// composite's block (title_composite.hlsli).

#include <cstdint>

#include "core/object_handle.hpp"
#include "gpu/image.hpp"
#include "graphics/gpu_objects.hpp"
#include "support/math.hpp"

namespace kelv {

// Where RenderTexture draws a picture: its corners in clip space.
struct TextRect {
  vec2 topLeft;
  vec2 bottomRight;
};

// A picture's width over its height; 0 for a picture without height.
float ImageAspect(uint32_t width, uint32_t height);

// A title picture and its size, as the resource manager loaded it.
struct TitlePicture {
  ObjectHandle texture;
  gpu::ImageInfo info;
};

// The sprite pass's bundle description with room for `points` float4 points: squares built in the
// geometry stage, drawn with premultiplied alpha over everything, without depth. The caller names
// the three shaders.
BundleOptions TitleSpriteOptions(int32_t points);

// The sprite pass's block; both matrices transposed.
struct SpriteConstants {
  Matrix world;
  Matrix viewProj;
};

// The composite's block: the tone curve's settings, the level the layers were cleared to (taken
// off the text layer, whose pictures draw opaquely over it), then the effect's times.
struct TitleCompositeConstants {
  float exposure;
  float minWhite;
  float clearLevel;
  float pad0;
  float localTime;
  float globalTime;
  float pad1[2];
};
static_assert(sizeof(SpriteConstants) == 128 && sizeof(TitleCompositeConstants) == 32);

}  // namespace kelv
