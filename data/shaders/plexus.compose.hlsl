// The plexus composite: the greetings wall over the sky and lines, tone-mapped with an extended
// Reinhard curve, with a vignette and a fade in from black over the first second.
#include "common.hlsli"
#include "tonemap.hlsli"

Texture2D SkyAndLines : register(t0);
Texture2D Greets : register(t1);

cbuffer Composite : register(b0) {
  float exposure;
  float minWhite;
  float localTime;
  float globalTime;
};

float4 PsComposite(float2 uv : TEXCOORD0) : SV_Target {
  float4 back = SkyAndLines.Sample(PointClamp, uv);
  float4 wall = Greets.Sample(PointClamp, uv);
  float3 colour = lerp(back.rgb, wall.rgb, saturate(wall.a));
  colour = TonemapLuminance(colour * exposure, minWhite);
  float2 centred = uv - 0.5;
  colour *= 1.0 - dot(centred, centred) * 0.9;
  // A faint shimmer so the sky is never a flat band on 8-bit displays.
  float grain = frac(sin(dot(uv * 1000.0 + globalTime, float2(12.9898, 78.233))) * 43758.5453);
  colour += (grain - 0.5) / 255.0;
  colour *= saturate(localTime);
  return float4(saturate(colour), 1.0);
}
