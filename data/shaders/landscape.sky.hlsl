// The dusk sky behind the landscape, with the sun low over the horizon. The sun's disc and its
// close halo also go to the glow target, where they feed the bloom and the lens flare.
#include "landscape.common.hlsli"

cbuffer Sky : register(b0) {
  float4 dim;        // xy: render size in pixels
  float4 cameraPos;  // xyz
  float4 lookAt;     // xyz
  float3 sunDir;
};

static const float TAN_HALF_FOV = 0.57735;  // the landscape camera's 60 degree vertical field

struct Targets {
  float4 scene : SV_Target0;
  float4 glow : SV_Target1;
};

float3 ViewRay(float2 uv) {
  float3 forward = lookAt.xyz - cameraPos.xyz;
  forward = dot(forward, forward) > 1e-8 ? normalize(forward) : float3(0.0, 0.0, 1.0);
  float3 up = abs(forward.y) < 0.999 ? float3(0.0, 1.0, 0.0) : float3(0.0, 0.0, 1.0);
  float3 right = normalize(cross(up, forward));
  up = cross(forward, right);
  float aspect = dim.y > 0.0 ? dim.x / dim.y : 1.0;
  float2 ndc = float2(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0) * float2(aspect, 1.0) * TAN_HALF_FOV;
  return normalize(forward + ndc.x * right + ndc.y * up);
}

Targets PsSky(float2 uv : TEXCOORD0) {
  float3 ray = ViewRay(uv);
  float3 sky = DuskSky(ray, sunDir);
  float towardSun = saturate(dot(ray, sunDir));
  float disc = smoothstep(0.9993, 0.9997, towardSun);
  float3 sun = SUN_COLOUR * (disc * 24.0 + pow(towardSun, 400.0) * 3.0);
  Targets t;
  t.scene = float4(sky + sun, 0.0);
  t.glow = float4(sun * 0.5, 0.0);
  return t;
}
