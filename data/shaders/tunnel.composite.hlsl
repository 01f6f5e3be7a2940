// The tunnel's composite: the solid scene with its sprites, the lines and the blurred scene added
// together, tone-mapped with an extended Reinhard curve, with a vignette and a fade in from black
// over the first second.
#include "common.hlsli"
#include "tonemap.hlsli"

Texture2D Scene : register(t0);
Texture2D Lines : register(t1);
Texture2D Glow : register(t2);

cbuffer Composite : register(b0) {
  float exposure;
  float minWhite;
  float localTime;
  float globalTime;
};

static const float GLOW_GAIN = 1.2;

float4 PsComposite(float2 uv : TEXCOORD0) : SV_Target {
  float3 colour = Scene.Sample(PointClamp, uv).rgb + Lines.Sample(PointClamp, uv).rgb +
                  Glow.Sample(LinearClamp, uv).rgb * GLOW_GAIN;
  colour = TonemapLuminance(max(colour, 0.0) * exposure, minWhite);
  float2 centred = uv - 0.5;
  colour *= 1.0 - dot(centred, centred) * 0.8;
  colour *= saturate(localTime);
  return float4(saturate(colour), 1.0);
}
