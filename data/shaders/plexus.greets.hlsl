// The greetings wall: flat squares facing the camera, lit like small glowing tiles whose rims
// catch the light as the camera looks across them.
#include "common.hlsli"

cbuffer GreetsVertex : register(b0) {
  float4x4 viewProj;  // stored transposed, used with row vectors
  float4x4 world;
};

cbuffer GreetsPixel : register(b0) {
  float4 cameraPos;  // xyz
};

struct TileVertex {
  float4 pos : SV_Position;
  float3 world : TEXCOORD0;
  float3 normal : TEXCOORD1;
};

TileVertex VsGreets(float3 position : POSITION, float3 normal : NORMAL) {
  TileVertex v;
  float4 w = mul(float4(position, 1.0), world);
  v.world = w.xyz;
  v.normal = mul(float4(normal, 0.0), world).xyz;
  v.pos = mul(w, viewProj);
  return v;
}

float4 PsGreets(TileVertex v) : SV_Target {
  float3 toEye = normalize(cameraPos.xyz - v.world);
  float facing = saturate(dot(normalize(v.normal), toEye));
  // Where the square sits in its cell (cells are 10 units apart): a bright rim, a softer centre.
  float2 cell = frac(v.world.xy / 10.0 + 0.5) - 0.5;
  float rim = smoothstep(0.25, 0.5, max(abs(cell.x), abs(cell.y)));
  float3 base = float3(1.0, 0.78, 0.45);
  float3 colour = base * (0.55 + 0.45 * facing) + float3(1.0, 0.95, 0.85) * rim * 0.6;
  return float4(colour * 1.6, 1.0);
}
