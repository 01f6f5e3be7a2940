// The sky behind the plexus: a gradient from a deep night blue overhead to a violet haze at the
// horizon, with a faint glow around the direction the camera looks.
#include "common.hlsli"
#include "view_ray.hlsli"

cbuffer Sky : register(b0) {
  float4 dim;        // xy: render size in pixels
  float4 cameraPos;  // xyz
  float4 lookAt;     // xyz
};

float4 PsSky(float2 uv : TEXCOORD0) : SV_Target {
  float3 ray = ViewRay(uv, cameraPos.xyz, lookAt.xyz, dim.xy);
  float height = ray.y;
  float3 zenith = float3(0.010, 0.018, 0.060);
  float3 horizon = float3(0.090, 0.045, 0.140);
  float3 colour = lerp(horizon, zenith, saturate(height * 2.5 + 0.35));
  // A low warm band just below the horizon and a halo around the look direction.
  colour += float3(0.10, 0.04, 0.05) * exp(-abs(height + 0.15) * 12.0);
  float3 forward = normalize(lookAt.xyz - cameraPos.xyz + float3(0.0, 0.0, 1e-4));
  colour += float3(0.05, 0.07, 0.14) * pow(saturate(dot(ray, forward)), 8.0);
  return float4(colour, 0.0);
}
