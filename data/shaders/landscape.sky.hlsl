// The dusk sky behind the landscape, with the sun low over the horizon. The sun's disc and its
// close halo also go to the glow target, where they feed the bloom and the lens flare.
#include "landscape.common.hlsli"
#include "view_ray.hlsli"

cbuffer Sky : register(b0) {
  float4 dim;        // xy: render size in pixels
  float4 cameraPos;  // xyz
  float4 lookAt;     // xyz
  float3 sunDir;
};

Targets PsSky(float2 uv : TEXCOORD0) {
  float3 ray = ViewRay(uv, cameraPos.xyz, lookAt.xyz, dim.xy);
  float3 sky = DuskSky(ray, sunDir);
  float towardSun = saturate(dot(ray, sunDir));
  float disc = smoothstep(0.9993, 0.9997, towardSun);
  float3 sun = SUN_COLOUR * (disc * 24.0 + pow(towardSun, 400.0) * 3.0);
  Targets t;
  t.scene = float4(sky + sun, 0.0);
  t.glow = float4(sun * 0.5, 0.0);
  return t;
}
