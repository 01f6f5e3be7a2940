// The terrain's upper surface: a coarser grid over the crests whose edges glow, drawn blended
// over the ground. The geometry stage marks each triangle's corners and which of its edges are
// grid lines; the pixel stage measures its distance to them in pixels.
#include "landscape.terrain.hlsli"

struct EdgeVertex {
  float4 pos : SV_Position;
  float3 world : TEXCOORD0;
  float3 eye : TEXCOORD1;
  float3 normal : TEXCOORD2;
  float3 corner : TEXCOORD3;                 // barycentric: 1 at its own corner, 0 on the opposite edge
  nointerpolation float3 drawn : TEXCOORD4;  // 1 for each edge that draws a line, 0 for the diagonal
};

[maxvertexcount(3)]
void GsLandscape(triangle TerrainVertex input[3], inout TriangleStream<EdgeVertex> stream) {
  float3 n = FaceNormal(input[0].world, input[1].world, input[2].world);
  // The cell's diagonal is the longest edge on the ground; it draws no line. Edge k lies opposite
  // corner k.
  float3 lengths = float3(length(input[2].world.xz - input[1].world.xz), length(input[2].world.xz - input[0].world.xz),
                          length(input[1].world.xz - input[0].world.xz));
  float3 diagonal = float3(lengths.x >= max(lengths.y, lengths.z) ? 1.0 : 0.0,
                           lengths.y > lengths.x && lengths.y >= lengths.z ? 1.0 : 0.0,
                           lengths.z > max(lengths.x, lengths.y) ? 1.0 : 0.0);
  for (int i = 0; i < 3; ++i) {
    EdgeVertex v;
    v.pos = input[i].pos;
    v.world = input[i].world;
    v.eye = input[i].eye;
    v.normal = n;
    v.corner = float3(i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0);
    v.drawn = 1.0 - diagonal;
    stream.Append(v);
  }
}

// Pixels from here to the nearest edge that draws a line. Each barycentric coordinate falls to 0 on
// its edge; divided by how fast it changes across the screen it gives that distance in pixels, so
// the lines keep their width however far away they are, and triangles cut by the near plane or the
// screen's edge measure the same as whole ones.
float EdgeDistance(float3 corner, float3 drawn) {
  float3 rate = sqrt(ddx(corner) * ddx(corner) + ddy(corner) * ddy(corner));
  float3 pixels = corner / max(rate, 1e-6);
  pixels = lerp(float3(1e4, 1e4, 1e4), pixels, drawn);
  return min(pixels.x, min(pixels.y, pixels.z));
}

Targets PsLandscape(EdgeVertex v) {
  float d = EdgeDistance(v.corner, v.drawn);
  float edgeGlow = exp2(-d * d * 0.6);
  float3 toEye = v.eye - v.world;
  float distance = length(toEye);
  float3 ray = -toEye / max(distance, 1e-3);
  float lit = saturate(dot(v.normal, sunDir)) * 0.6 + 0.4;
  float nearness = 1.0 - HazeAmount(distance);
  float3 glow = lerp(float3(0.9, 0.35, 0.12), float3(0.25, 0.6, 1.0), saturate(v.world.y / 35.0));
  float3 colour = glow * (edgeGlow * 2.2 * lit) + float3(0.03, 0.025, 0.05) * lit;
  colour = lerp(colour, DuskSky(ray, sunDir), 1.0 - nearness);
  Targets t;
  t.scene = float4(colour, saturate(0.25 + edgeGlow) * nearness);
  t.glow = float4(0.0, 0.0, 0.0, 1.0);
  return t;
}
