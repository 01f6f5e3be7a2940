// Glowing lines of the tunnel (the web on the wall and the ropes): every line of the list becomes
// a strip a few pixels wide on screen whose brightness falls off across it, added into an HDR
// target so crossings glow. A line reaching behind the camera is cut at the near plane.
#include "common.hlsli"

// Geometry stage: matrices stored transposed, used with row vectors.
cbuffer LineGeometry : register(b0) {
  float4x4 world;
  float4x4 view;
  float4x4 viewProj;
  float4 cameraPos;  // xyz
  float4 dim;        // xy: render size in pixels
};

// params: x = half width of a strip in pixels, y = brightness, z = warmth (0 a cold blue, 1 a warm
// amber). The same block is bound for the pixel stage and, at b1, for the geometry stage.
cbuffer LineLook : register(b1) {
  float4 lineLook;
};

cbuffer LinePixel : register(b0) {
  float4 lineParams;
};

static const float NEAR_W = 1.001;         // just beyond the near plane (1)
static const float FOG_DISTANCE = 1900.0;  // lines fade out before the far plane (2000)

// The vertex stage has no block of its own: the geometry stage places the points.
struct LineVertex {
  float3 world : TEXCOORD0;
};

struct StripVertex {
  float4 pos : SV_Position;
  float2 glow : TEXCOORD0;  // x: -1 .. 1 across the strip, y: brightness by distance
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

  float2 halfDim = max(dim.xy * 0.5, float2(1.0, 1.0));
  float2 sa = a.xy / a.w * halfDim;
  float2 sb = b.xy / b.w * halfDim;
  float2 along = sb - sa;
  float len = length(along);
  along = len > 1e-4 ? along / len : float2(1.0, 0.0);
  float2 across = float2(-along.y, along.x) * max(lineLook.x, 0.5) / halfDim;

  StripVertex v;
  float fadeA = DistanceFade(wa);
  float fadeB = DistanceFade(wb);
  v.pos = float4(a.xy + across * a.w, a.zw);
  v.glow = float2(1.0, fadeA);
  strip.Append(v);
  v.pos = float4(a.xy - across * a.w, a.zw);
  v.glow = float2(-1.0, fadeA);
  strip.Append(v);
  v.pos = float4(b.xy + across * b.w, b.zw);
  v.glow = float2(1.0, fadeB);
  strip.Append(v);
  v.pos = float4(b.xy - across * b.w, b.zw);
  v.glow = float2(-1.0, fadeB);
  strip.Append(v);
}

float4 PsTunnelLines(StripVertex v) : SV_Target {
  float core = 1.0 - abs(v.glow.x);
  float glow = core * core * lineParams.y * v.glow.y;
  float3 cold = lerp(float3(0.2, 0.45, 1.0), float3(0.85, 0.95, 1.0), core * core * core);
  float3 warm = lerp(float3(1.0, 0.45, 0.12), float3(1.0, 0.9, 0.7), core * core * core);
  float3 colour = lerp(cold, warm, saturate(lineParams.z));
  return float4(colour * glow, 0.0);
}
