// The sky behind the tubes: a pale warm haze at the horizon over a deep blue zenith and a dark
// abyss below, growing darker as the camera descends, with a halo around the sun. The alpha
// channel carries how directly each pixel looks toward the sun, so the composite can keep its
// glow off the opposite side of the sky.
#include "common.hlsli"
#include "split.oit.hlsli"
#include "view_ray.hlsli"

cbuffer Sky : register(b0) {
  float4 dim;         // xy: render size in pixels
  float3 cameraPos;
  float pad;
  float3 cameraLookAt;
};

float4 PsSky(float2 uv : TEXCOORD0) : SV_Target {
  float3 ray = ViewRay(uv, cameraPos, cameraLookAt, dim.xy);
  float h = ray.y;
  float3 zenith = float3(0.03, 0.07, 0.2);
  float3 horizon = float3(0.42, 0.34, 0.4);
  float3 abyss = float3(0.01, 0.015, 0.04);
  float3 colour = h > 0.0 ? lerp(horizon, zenith, saturate(pow(h, 0.6))) : lerp(horizon, abyss, saturate(-h * 3.0));
  float sun = saturate(dot(ray, SUN_DIR));
  colour += float3(1.0, 0.7, 0.45) * (pow(sun, 12.0) * 0.35 + pow(sun, 300.0) * 2.0);
  // Deeper is darker: the light from above thins out over the first few hundred units of descent.
  colour *= lerp(1.0, 0.35, saturate(-cameraPos.y / 500.0));
  return float4(colour, sun);
}
