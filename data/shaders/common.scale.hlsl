// Scale and bias of a full-screen image; alpha passes through.
#include "common.hlsli"

cbuffer ScaleBias : register(b0) {
  float scale;
  float bias;
  float2 pad;
};

Texture2D Source : register(t0);

// colour * scale + bias
float4 PsScaleBias(QuadVertex v) : SV_Target {
  float4 c = Source.Sample(LinearClamp, v.uv);
  return float4(c.rgb * scale + bias, c.a);
}

// max(colour - bias, 0) * scale: keeps what lies above a threshold, e.g. the bright parts
// that feed a glow.
float4 PsScaleBiasSecondary(QuadVertex v) : SV_Target {
  float4 c = Source.Sample(LinearClamp, v.uv);
  return float4(max(c.rgb - bias, 0.0) * scale, c.a);
}
