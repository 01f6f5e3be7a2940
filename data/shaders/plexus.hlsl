// The plexus lines: each line of the list becomes a strip a few pixels wide on screen whose
// brightness falls off across it, added into the HDR target so crossings glow.
#include "common.hlsli"

// Geometry stage: matrices stored transposed, used with row vectors.
cbuffer LineGeometry : register(b0) {
  float4x4 world;
  float4x4 viewProj;
  float4 cameraPos;  // xyz
  float4 dim;        // xy: render size in pixels
};

// lineParams: x = half width of a strip in pixels, y = brightness, z = distance over which a line
// fades behind the ball's centre. The same block is bound for the pixel and the geometry stage.
cbuffer LineLook : register(b1) {
  float4 lineLook;
};

cbuffer LinePixel : register(b0) {
  float4 lineParams;
};

// The vertex stage only hands the points on: the geometry stage, which owns the line's constant
// block, places them.
struct LineVertex {
  float4 pos : SV_Position;
  float3 local : TEXCOORD0;
};

struct StripVertex {
  float4 pos : SV_Position;
  float2 glow : TEXCOORD0;  // x: -1 .. 1 across the strip, y: brightness by distance
};

LineVertex VsLines(float3 position : POSITION) {
  LineVertex v;
  v.pos = float4(position, 1.0);
  v.local = position;
  return v;
}

// Nearer lines shine brighter; the far side of the ball recedes into the sky.
float DistanceFade(float3 p) {
  float centre = length(cameraPos.xyz);
  float d = length(p - cameraPos.xyz) - centre;
  return saturate(1.0 - d / max(lineLook.z, 1.0)) * 0.8 + 0.2;
}

[maxvertexcount(4)]
void GsLines(line LineVertex input[2], inout TriangleStream<StripVertex> strip) {
  float3 worldA = mul(float4(input[0].local, 1.0), world).xyz;
  float3 worldB = mul(float4(input[1].local, 1.0), world).xyz;
  float4 a = mul(float4(worldA, 1.0), viewProj);
  float4 b = mul(float4(worldB, 1.0), viewProj);
  if (a.w < 1.0 || b.w < 1.0) return;  // behind or at the camera: nothing sensible to widen

  float2 halfDim = max(dim.xy * 0.5, float2(1.0, 1.0));
  float2 sa = a.xy / a.w * halfDim;
  float2 sb = b.xy / b.w * halfDim;
  float2 along = sb - sa;
  float len = length(along);
  along = len > 1e-4 ? along / len : float2(1.0, 0.0);
  float2 across = float2(-along.y, along.x) * max(lineLook.x, 0.5) / halfDim;

  StripVertex v;
  float fadeA = DistanceFade(worldA);
  float fadeB = DistanceFade(worldB);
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

float4 PsLines(StripVertex v) : SV_Target {
  float core = 1.0 - abs(v.glow.x);
  float glow = core * core * lineParams.y * v.glow.y;
  float3 colour = lerp(float3(0.25, 0.55, 1.0), float3(0.9, 0.95, 1.0), core * core * core);
  return float4(colour * glow, 0.0);
}
