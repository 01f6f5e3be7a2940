// Full-screen passes: the covering vertex shader, copy and add.
#include "common.hlsli"

Texture2D Source : register(t0);
Texture2D Second : register(t1);

// Vertices 0..2 form one triangle that covers the whole target (the parts outside are clipped);
// vertices 3..5 collapse to a point. Drawing three or six vertices therefore shades every pixel
// exactly once, which keeps blended passes correct either way. Clockwise on screen, so the
// default back-face culling keeps it.
QuadVertex VsQuad(uint id : SV_VertexID) {
  QuadVertex v;
  v.uv = id < 3 ? float2((id << 1) & 2, id & 2) : float2(0.0, 0.0);
  v.pos = UvToClip(v.uv);
  return v;
}

float4 PsCopy(QuadVertex v) : SV_Target {
  return Source.Sample(LinearClamp, v.uv);
}

float4 PsAdd(QuadVertex v) : SV_Target {
  return Source.Sample(LinearClamp, v.uv) + Second.Sample(LinearClamp, v.uv);
}
