// The intro's final image: background with rings, the background's vertical smear, the distorted
// titles and their glow, tone-mapped, with a slight darkening towards the corners. Inputs 1 and 2
// are bound but never drawn into by the intro, so they are not read.
#include "common.hlsli"
#include "title_composite.hlsli"

Texture2D Scene : register(t0);
Texture2D SceneSmear : register(t3);
Texture2D Titles : register(t4);
Texture2D TitleGlow : register(t5);

float4 PsComposite(QuadVertex v) : SV_Target {
  float3 scene = Scene.Sample(LinearClamp, v.uv).rgb;
  float3 smear = SceneSmear.Sample(LinearClamp, v.uv).rgb;
  float3 titles = Titles.Sample(LinearClamp, v.uv).rgb;
  float3 glow = TitleGlow.Sample(LinearClamp, v.uv).rgb;
  float3 color = scene + smear * 0.5 + titles + glow * 2.5;
  float2 p = v.uv - 0.5;
  float vignette = 1.0 - 0.6 * dot(p, p);
  return float4(TonemapChannels(color * vignette, exposure, minWhite), 1.0);
}
