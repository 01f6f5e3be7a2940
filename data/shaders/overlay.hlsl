// The maker's overlay: Dear ImGui's triangles in window pixels, coloured and textured by its font
// atlas (whose white texel makes the untextured shapes).
#include "common.hlsli"

cbuffer OverlayFrame : register(b0) {
  float4 pixelsToClip;  // xy scale, zw offset: clip = pixel * scale + offset
};

Texture2D Atlas : register(t0);

struct OverlayVertex {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
  float4 color : COLOR0;
};

OverlayVertex VsOverlay(float2 position : POSITION, float2 uv : TEXCOORD, float4 color : COLOR) {
  OverlayVertex v;
  v.pos = float4(position * pixelsToClip.xy + pixelsToClip.zw, 0.0, 1.0);
  v.uv = uv;
  v.color = color;
  return v;
}

float4 PsOverlay(OverlayVertex v) : SV_Target {
  return v.color * Atlas.Sample(LinearClamp, v.uv);
}
