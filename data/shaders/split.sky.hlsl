// The sky behind the tubes: a pale warm haze at the horizon over a deep blue zenith and a dark
// abyss below, growing darker as the camera descends, with a halo around the sun. The alpha
// channel carries how directly each pixel looks toward the sun, so the composite can keep its
// glow off the opposite side of the sky.
#include "common.hlsli"
#include "split.oit.hlsl"

cbuffer Sky : register(b0) {
  float4 dim;         // xy: render size in pixels
  float3 cameraPos;
  float pad;
  float3 cameraLookAt;
};

static const float TAN_HALF_FOV = 0.57735;  // the camera's 60 degree vertical field of view

float3 ViewRay(float2 uv) {
  float3 forward = cameraLookAt - cameraPos;
  forward = dot(forward, forward) > 1e-8 ? normalize(forward) : float3(0.0, 0.0, 1.0);
  float3 up = abs(forward.y) < 0.999 ? float3(0.0, 1.0, 0.0) : float3(0.0, 0.0, 1.0);
  float3 right = normalize(cross(up, forward));
  up = cross(forward, right);
  float aspect = dim.y > 0.0 ? dim.x / dim.y : 1.0;
  float2 ndc = float2(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0) * float2(aspect, 1.0) * TAN_HALF_FOV;
  return normalize(forward + ndc.x * right + ndc.y * up);
}

float4 PsSky(float2 uv : TEXCOORD0) : SV_Target {
  float3 ray = ViewRay(uv);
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
