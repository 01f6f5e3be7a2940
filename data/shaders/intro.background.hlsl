// The intro's backdrop: a soft radial gradient from the inner colour, a little below the middle
// of the screen, to the outer colour in the corners.
#include "common.hlsli"

cbuffer Background : register(b0) {
  float4 innerColor;
  float4 outerColor;
};

float4 PsBackground(QuadVertex v) : SV_Target {
  float2 p = (v.uv - float2(0.5, 0.6)) * float2(1.6, 1.0);
  float d = saturate(length(p) / 0.9);
  return lerp(innerColor, outerColor, smoothstep(0.0, 1.0, d));
}
