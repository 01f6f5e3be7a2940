// Glowing lines of the tunnel (the web on the wall and the ropes): every line of the list becomes
// a strip a few pixels wide on screen whose brightness falls off across it, added into an HDR
// target so crossings glow. A line reaching behind the camera is cut at the near plane.
#include "common.hlsli"
#include "wide_lines.hlsli"

// Geometry stage: matrices stored transposed, used with row vectors.
cbuffer LineGeometry : register(b0) {
  float4x4 world;
  float4x4 view;
  float4x4 viewProj;
  float4 cameraPos;  // xyz
  float4 dim;        // xy: render size in pixels
};

static const float NEAR_W = 1.001;         // just beyond the near plane (1)
static const float FOG_DISTANCE = 1900.0;  // lines fade out before the far plane (2000)

// The vertex stage has no block of its own: the geometry stage places the points.
struct LineVertex {
  float3 world : TEXCOORD0;
};

LineVertex VsTunnelLines(float3 position : POSITION) {
  LineVertex v;
  v.world = position;
  return v;
}

float DistanceFade(float3 p) {
  float f = saturate(1.0 - length(p - cameraPos.xyz) / FOG_DISTANCE);
  return f * f;
}

[maxvertexcount(4)]
void GsTunnelLines(line LineVertex input[2], inout TriangleStream<StripVertex> strip) {
  float3 wa = mul(float4(input[0].world, 1.0), world).xyz;
  float3 wb = mul(float4(input[1].world, 1.0), world).xyz;
  float4 a = mul(float4(wa, 1.0), viewProj);
  float4 b = mul(float4(wb, 1.0), viewProj);
  if (a.w < NEAR_W && b.w < NEAR_W) return;
  // Cut the part behind the near plane (clip space is linear along the line).
  if (a.w < NEAR_W) {
    float t = (NEAR_W - a.w) / (b.w - a.w);
    a = lerp(a, b, t);
    wa = lerp(wa, wb, t);
  } else if (b.w < NEAR_W) {
    float t = (NEAR_W - b.w) / (a.w - b.w);
    b = lerp(b, a, t);
    wb = lerp(wb, wa, t);
  }

  AppendWideLine(a, b, DistanceFade(wa), DistanceFade(wb), lineLook.x, dim.xy, strip);
}

// lineParams.z is the warmth: 0 a cold blue, 1 a warm amber.
float4 PsTunnelLines(StripVertex v) : SV_Target {
  float core = 1.0 - abs(v.glow.x);
  float glow = core * core * lineParams.y * v.glow.y;
  float3 cold = lerp(float3(0.2, 0.45, 1.0), float3(0.85, 0.95, 1.0), core * core * core);
  float3 warm = lerp(float3(1.0, 0.45, 0.12), float3(1.0, 0.9, 0.7), core * core * core);
  float3 colour = lerp(cold, warm, saturate(lineParams.z));
  return float4(colour * glow, 0.0);
}
