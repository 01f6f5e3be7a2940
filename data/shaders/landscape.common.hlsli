// Shared by the landscape's shaders: the two targets they draw into, the dusk palette, the sky seen
// along a ray, and the haze that hides the edge of the streamed terrain.
#include "common.hlsli"

// The scene, and the light that glows (its alpha is the terrain's coverage).
struct Targets {
  float4 scene : SV_Target0;
  float4 glow : SV_Target1;
};

static const float3 DUSK_ZENITH = float3(0.015, 0.025, 0.09);
static const float3 DUSK_HORIZON = float3(0.55, 0.22, 0.16);
static const float3 SUN_COLOUR = float3(1.0, 0.62, 0.32);

// The sky along a unit ray, without the sun's disc.
float3 DuskSky(float3 ray, float3 sunDir) {
  float height = ray.y;
  float3 colour = lerp(DUSK_HORIZON, DUSK_ZENITH, saturate(pow(saturate(height + 0.02), 0.45) * 1.1));
  float towardSun = saturate(dot(ray, sunDir));
  colour += SUN_COLOUR * (pow(towardSun, 6.0) * 0.35 + pow(towardSun, 64.0) * 0.8);
  // Below the horizon the haze darkens toward the ground.
  colour *= height < 0.0 ? saturate(1.0 + height * 3.0) * 0.7 + 0.3 : 1.0;
  return colour;
}

// How much of the sky's haze covers a point this far away: none near, all at the far plane.
float HazeAmount(float distance) {
  return saturate((distance - 500.0) / 1400.0);
}
