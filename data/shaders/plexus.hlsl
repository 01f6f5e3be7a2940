// The plexus lines: each line of the list becomes a strip a few pixels wide on screen whose
// brightness falls off across it, added into the HDR target so crossings glow.
#include "common.hlsli"
#include "wide_lines.hlsli"

// Geometry stage: matrices stored transposed, used with row vectors.
cbuffer LineGeometry : register(b0) {
  float4x4 world;
  float4x4 viewProj;
  float4 cameraPos;  // xyz
  float4 dim;        // xy: render size in pixels
};

// The vertex stage only hands the points on: the geometry stage, which owns the line's constant
// block, places them.
struct LineVertex {
  float4 pos : SV_Position;
  float3 local : TEXCOORD0;
};

LineVertex VsLines(float3 position : POSITION) {
  LineVertex v;
  v.pos = float4(position, 1.0);
  v.local = position;
  return v;
}

// Nearer lines shine brighter; the far side of the ball recedes into the sky over lineLook.z units
// behind its centre.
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

  AppendWideLine(a, b, DistanceFade(worldA), DistanceFade(worldB), lineLook.x, dim.xy, strip);
}

float4 PsLines(StripVertex v) : SV_Target {
  float core = 1.0 - abs(v.glow.x);
  float glow = core * core * lineParams.y * v.glow.y;
  float3 colour = lerp(float3(0.25, 0.55, 1.0), float3(0.9, 0.95, 1.0), core * core * core);
  return float4(colour * glow, 0.0);
}
