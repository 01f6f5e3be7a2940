// A texture drawn into a rectangle: the caller writes the corners in clip space.
#include "common.hlsli"

cbuffer RenderTexture : register(b0) {
  float alpha;
};

Texture2D Image : register(t0);

struct TexturedVertex {
  float4 pos : SV_POSITION;
  float2 uv : TEXCOORD;
};

QuadVertex VsRenderTexture(TexturedVertex input) {
  QuadVertex v;
  v.pos = input.pos;
  v.uv = input.uv;
  return v;
}

// The image faded by alpha (all channels, so it fades to black without blending).
float4 PsRenderTexture(QuadVertex v) : SV_Target {
  return Image.Sample(LinearClamp, v.uv) * alpha;
}
