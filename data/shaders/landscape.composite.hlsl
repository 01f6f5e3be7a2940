// The landscape's final pass: the scene with its glow and the glow target's bloom, the lens flare,
// tone-mapped with an extended Reinhard curve, a vignette, and the fade through black at cuts.
#include "common.hlsli"
#include "tonemap.hlsli"

Texture2D Scene : register(t0);
Texture2D SceneBlur : register(t1);
Texture2D GlowBlur : register(t2);
Texture2D Flare : register(t3);

cbuffer Composite : register(b0) {
  float exposure;
  float minWhite;
  float fade;
  float pad;
  float localTime;
  float globalTime;
};

float4 PsComposite(float2 uv : TEXCOORD0) : SV_Target {
  float3 scene = Scene.Sample(PointClamp, uv).rgb;
  float3 bloom = SceneBlur.Sample(LinearClamp, uv).rgb * 0.35 + GlowBlur.Sample(LinearClamp, uv).rgb * 1.2;
  float3 flare = Flare.Sample(LinearClamp, uv).rgb;
  float3 colour = TonemapLuminance((scene + bloom + flare) * exposure, minWhite);
  float2 centred = uv - 0.5;
  colour *= 1.0 - dot(centred, centred) * 0.8;
  float grain = frac(sin(dot(uv * 1000.0 + globalTime, float2(12.9898, 78.233))) * 43758.5453);
  colour += (grain - 0.5) / 255.0;
  // The tone curve can leave highlights above 1: clip first, so the fade dims them with the rest.
  return float4(saturate(colour) * saturate(fade), 1.0);
}
