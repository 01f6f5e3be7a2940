// The terrain's lower surface: dark, faceted ground lit by the low sun, fading into the haze far
// away. It writes the scene target; of the glow target only alpha survives the write mask.
#include "landscape.terrain.hlsli"

struct FacetVertex {
  float4 pos : SV_Position;
  float3 world : TEXCOORD0;
  float3 eye : TEXCOORD1;
  float3 normal : TEXCOORD2;
};

// One normal per triangle, so the hills show their facets.
[maxvertexcount(3)]
void GsLandscape(triangle TerrainVertex input[3], inout TriangleStream<FacetVertex> stream) {
  float3 n = FaceNormal(input[0].world, input[1].world, input[2].world);
  for (int i = 0; i < 3; ++i) {
    FacetVertex v;
    v.pos = input[i].pos;
    v.world = input[i].world;
    v.eye = input[i].eye;
    v.normal = n;
    stream.Append(v);
  }
}

Targets PsLandscape(FacetVertex v) {
  float3 toEye = v.eye - v.world;
  float distance = length(toEye);
  float3 ray = -toEye / max(distance, 1e-3);
  // The low sun lights the slopes that face it; the dusk sky lights everything from above.
  float diffuse = saturate(dot(v.normal, sunDir)) * 0.9 + 0.3 * saturate(v.normal.y);
  float rim = pow(1.0 - saturate(dot(v.normal, -ray)), 4.0);
  float3 ground = float3(0.14, 0.11, 0.18) * diffuse + SUN_COLOUR * rim * 0.12;
  // Valleys darker than crests, but still ground: the deepest keep a quarter of the light.
  ground *= saturate(0.7 + v.world.y / 60.0);
  float3 colour = lerp(ground, DuskSky(ray, sunDir), HazeAmount(distance));
  Targets t;
  t.scene = float4(colour, 1.0);
  t.glow = float4(0.0, 0.0, 0.0, 1.0);
  return t;
}
