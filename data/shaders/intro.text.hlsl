// The intro's title distortion: the text layer wobbles sideways in bands that drift with time,
// its colour channels slip apart and faint scan lines run through it. distortBrightness sets how
// strong all of this is and brightens the text with it.
#include "common.hlsli"
#include "text_layer.hlsli"

cbuffer Text : register(b0) {
  float time;
  float distortBrightness;
};

Texture2D TextLayer : register(t0);

float4 PsIntroTextDistort(QuadVertex v) : SV_Target {
  float2 uv = TextLayerUv(v.uv);
  float bands = sin(uv.y * 37.0 + time * 2.3) * 0.6 + sin(uv.y * 11.0 - time * 1.1) * 0.4;
  float2 shift = float2(bands * 0.012 * distortBrightness, 0.0);
  float r = TextLayer.Sample(LinearClamp, uv + shift * 1.6).r;
  float g = TextLayer.Sample(LinearClamp, uv + shift).g;
  float b = TextLayer.Sample(LinearClamp, uv + shift * 0.4).b;
  float scan = 0.85 + 0.15 * sin(v.uv.y * 720.0 + time * 8.0);
  float gain = 1.0 + 1.5 * distortBrightness;
  return float4(float3(r, g, b) * scan * gain, 1.0);
}
