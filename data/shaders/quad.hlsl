// The vertex shader of the generic full-screen pass: six vertices, two triangles covering the
// target, clockwise on screen (top-left, top-right, bottom-left; bottom-left, top-right,
// bottom-right).
#include "common.hlsli"

static const float2 QUAD_CORNERS[6] = {
  float2(0.0, 0.0), float2(1.0, 0.0), float2(0.0, 1.0),
  float2(0.0, 1.0), float2(1.0, 0.0), float2(1.0, 1.0),
};

QuadVertex VsMain(uint id : SV_VertexID) {
  QuadVertex v;
  v.uv = QUAD_CORNERS[id % 6];
  v.pos = UvToClip(v.uv);
  return v;
}
