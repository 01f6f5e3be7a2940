// The terrain's upper surface: a coarser grid over the crests whose edges glow, drawn blended
// over the ground. The geometry stage measures every pixel's distance to the triangle's edges in
// pixels, so the lines keep their width on screen however far away they are.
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

struct GridVertex {
  float4 pos : SV_Position;
  float3 world : TEXCOORD0;
  float3 eye : TEXCOORD1;
};

struct EdgeVertex {
  float4 pos : SV_Position;
  float3 world : TEXCOORD0;
  float3 eye : TEXCOORD1;
  float3 normal : TEXCOORD2;
  noperspective float3 edges : TEXCOORD3;  // pixels to the edge opposite each corner
};

struct Targets {
  float4 scene : SV_Target0;
  float4 glow : SV_Target1;
};

GridVertex VsLandscape(float3 position : POSITION) {
  GridVertex v;
  float4 w = mul(float4(position, 1.0), world);
  v.world = w.xyz;
  v.eye = cameraPos;
  v.pos = mul(w, viewProj);
  return v;
}

[maxvertexcount(3)]
void GsLandscape(triangle GridVertex input[3], inout TriangleStream<EdgeVertex> stream) {
  float3 n = cross(input[1].world - input[0].world, input[2].world - input[0].world);
  n = dot(n, n) > 1e-12 ? normalize(n) : float3(0.0, 1.0, 0.0);

  // Screen positions in pixels; a corner behind the camera gives no sensible edge: no lines.
  float2 halfDim = max(dim.xy * 0.5, float2(1.0, 1.0));
  float2 s[3];
  bool visible = true;
  for (int k = 0; k < 3; ++k) {
    visible = visible && input[k].pos.w > 0.01;
    s[k] = input[k].pos.xy / max(input[k].pos.w, 0.01) * halfDim;
  }
  float2 e0 = s[2] - s[1], e1 = s[2] - s[0], e2 = s[1] - s[0];
  float area = abs(e1.x * e2.y - e1.y * e2.x);
  float3 far = float3(1e4, 1e4, 1e4);
  float3 heights = visible ? float3(area / max(length(e0), 1e-3), area / max(length(e1), 1e-3),
                                    area / max(length(e2), 1e-3))
                           : far;
  // The cell's diagonal is the longest edge on the ground; it draws no line.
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
    float3 own = float3(i == 0 ? heights.x : 0.0, i == 1 ? heights.y : 0.0, i == 2 ? heights.z : 0.0);
    v.edges = lerp(own, far, diagonal);
    if (!visible) v.edges = far;
    stream.Append(v);
  }
}

Targets PsLandscape(EdgeVertex v) {
  float d = min(v.edges.x, min(v.edges.y, v.edges.z));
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
