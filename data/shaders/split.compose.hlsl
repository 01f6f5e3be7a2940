// The split composite: resolves the weighted blend of tubes and particles over the sky (the
// average colour of the layers, covered by one minus the revealage), adds a glow around the sun
// and tone-maps with an extended Reinhard curve.
#include "common.hlsli"
#include "tonemap.hlsli"

Texture2D Sky : register(t0);
Texture2D Accum : register(t1);
Texture2D Revealage : register(t2);

cbuffer Composite : register(b0) {
  float exposure;
  float minWhite;
  float2 sunScreen;  // clip-space x, y of the sun
  float3 cameraDir;
  float pad;
  float localTime;
  float globalTime;
};

float4 PsComposite(float2 uv : TEXCOORD0) : SV_Target {
  float4 sky = Sky.Sample(PointClamp, uv);
  float4 accum = Accum.Sample(PointClamp, uv);
  float revealage = saturate(Revealage.Sample(PointClamp, uv).r);
  float3 layers = accum.rgb / clamp(accum.a, 1e-4, 5e4);
  float3 colour = sky.rgb * revealage + layers * (1.0 - revealage);

  // The glow is measured in pixels' proportions: the pass covers the screen, so the derivatives
  // of uv are one over the target's width and height.
  float aspect = abs(ddy(uv.y)) / max(abs(ddx(uv.x)), 1e-6);
  float2 clip = float2(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0);
  float d = length((clip - sunScreen) * float2(aspect, 1.0));
  float glow = exp(-d * 7.0) * 0.8 + exp(-d * 1.8) * 0.2;
  colour += float3(1.0, 0.75, 0.5) * glow * sky.a * (0.4 + 0.6 * revealage);

  colour = TonemapLuminance(colour * exposure, minWhite);
  float2 centred = uv - 0.5;
  colour *= 1.0 - dot(centred, centred) * 0.8;
  colour *= saturate(localTime);
  return float4(saturate(colour), 1.0);
}
