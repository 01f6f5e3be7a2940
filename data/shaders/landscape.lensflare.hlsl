// Lens flare from the bright parts of the glow target (already scaled and biased): ghosts mirrored
// through the centre of the picture along the ray to each bright pixel, and a halo ring.
#include "common.hlsli"

cbuffer LensFlare : register(b0) {
  float dispersion;
  float numGhosts;
  float haloWidth;
  float strength;
};

Texture2D Bright : register(t0);

static const int MAX_GHOSTS = 16;

float3 BrightAt(float2 uv) {
  return max(Bright.Sample(LinearClamp, uv).rgb, 0.0);
}

// Ghosts near the picture's centre count fully, those near its edge fade out.
float CentreWeight(float2 uv, float power) {
  return pow(saturate(1.0 - length(float2(0.5, 0.5) - uv) / 0.70710678), power);
}

float4 PsLensFlare(float2 uv : TEXCOORD0) : SV_Target {
  float2 flipped = float2(1.0, 1.0) - uv;
  float2 ghostStep = (float2(0.5, 0.5) - flipped) * dispersion;
  int ghosts = clamp(int(numGhosts), 0, MAX_GHOSTS);
  float3 result = float3(0.0, 0.0, 0.0);
  for (int i = 0; i < MAX_GHOSTS; ++i) {
    if (i >= ghosts) break;
    float2 at = frac(flipped + ghostStep * float(i));
    // A slight tint per ghost, as from a lens's coatings.
    float3 tint = lerp(float3(1.0, 0.7, 0.5), float3(0.5, 0.8, 1.0), float(i) / max(float(ghosts), 1.0));
    result += BrightAt(at) * CentreWeight(at, 10.0) * tint;
  }
  float stepLength = length(ghostStep);
  float2 haloStep = stepLength > 1e-6 ? ghostStep / stepLength * haloWidth : float2(0.0, 0.0);
  float2 haloAt = frac(flipped + haloStep);
  result += BrightAt(haloAt) * CentreWeight(haloAt, 5.0) * float3(0.8, 0.9, 1.0);
  return float4(result * strength, 0.0);
}
