// Plain geometry: coloured lines and untextured surfaces.
#include "common.hlsli"

// Matrices are stored transposed, as in every constant block of the production, and used
// with row vectors: clip = position * world * viewProj.
cbuffer PerFrame : register(b0) {
  float4x4 world;
  float4x4 view;
  float4x4 proj;
  float4x4 viewProj;
};

struct ColoredVertex {
  float4 pos : SV_Position;
  float4 color : COLOR0;
};

float4 ToClip(float3 position) {
  return mul(mul(float4(position, 1.0), world), viewProj);
}

ColoredVertex VsPosColor(float3 position : POSITION, float4 color : COLOR) {
  ColoredVertex v;
  v.pos = ToClip(position);
  v.color = color;
  return v;
}

float4 PsPosColor(ColoredVertex v) : SV_Target {
  return v.color;
}

float4 VsPos(float3 position : POSITION) : SV_Position {
  return ToClip(position);
}

float4 PsPos() : SV_Target {
  return float4(1.0, 1.0, 1.0, 1.0);
}
