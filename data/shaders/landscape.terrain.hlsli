// Shared by the terrain's two surfaces, the lower ground (landscape.lower) and the glowing upper
// grid (landscape.landscape): their constant blocks, the vertex stage that places the grid, and
// the one normal their geometry stages give each triangle.
#include "landscape.common.hlsli"

cbuffer LandscapeVertex : register(b0) {
  float4x4 world;
  float4x4 viewProj;  // transposed: used with row vectors
  float3 cameraPos;
};

cbuffer LandscapePixel : register(b0) {
  float3 sunDir;
};

cbuffer LandscapeGeometry : register(b0) {
  float4 dim;  // xy: render size in pixels
};

struct TerrainVertex {
  float4 pos : SV_Position;
  float3 world : TEXCOORD0;
  float3 eye : TEXCOORD1;  // camera position, handed on to the pixel stage
};

TerrainVertex VsLandscape(float3 position : POSITION) {
  TerrainVertex v;
  float4 w = mul(float4(position, 1.0), world);
  v.world = w.xyz;
  v.eye = cameraPos;
  v.pos = mul(w, viewProj);
  return v;
}

// The unit normal of the triangle a, b, c, (b - a) x (c - a) normalised; straight up for a triangle
// too small to have one.
float3 FaceNormal(float3 a, float3 b, float3 c) {
  float3 n = cross(b - a, c - a);
  n = dot(n, n) > 1e-12 ? normalize(n) : float3(0.0, 1.0, 0.0);
  return n;
}
