// The tubes as tinted glass: nearly clear where the surface faces the camera, denser and brighter
// toward the silhouette, with a glint of the sun. The tint drifts from ice blue near the top to
// violet deeper down, so the descent shows in the colour.
#include "common.hlsli"
#include "split.oit.hlsli"

cbuffer MeshView : register(b0) {
  float4x4 view;      // stored transposed, used with row vectors
  float4x4 viewProj;  // stored transposed
};

cbuffer MeshWorld : register(b1) {
  float4x4 world;
};

cbuffer MeshPixel : register(b0) {
  float3 cameraPos;
};

struct GlassVertex {
  float4 pos : SV_Position;
  float3 world : TEXCOORD0;
  float3 normal : TEXCOORD1;
  float viewDepth : TEXCOORD2;
};

GlassVertex VsMesh(float3 position : POSITION, float3 normal : NORMAL) {
  GlassVertex v;
  float4 w = mul(float4(position, 1.0), world);
  v.world = w.xyz;
  v.normal = mul(float4(normal, 0.0), world).xyz;
  v.viewDepth = mul(w, view).z;
  v.pos = mul(w, viewProj);
  return v;
}

WeightedOutput PsMeshTrans(GlassVertex v) {
  float3 toEye = normalize(cameraPos - v.world);
  // Rings past the end of a path have no normal; treat them as facing the camera.
  float3 n = dot(v.normal, v.normal) > 1e-10 ? normalize(v.normal) : toEye;
  n = dot(n, toEye) < 0.0 ? -n : n;  // the inside wall faces the camera too
  float facing = saturate(dot(n, toEye));
  float fresnel = pow(1.0 - facing, 3.0);

  float depth = saturate(-v.world.y / 250.0);
  float3 tint = lerp(float3(0.35, 0.85, 1.0), float3(0.85, 0.4, 1.0), depth);
  float glint = pow(saturate(dot(n, normalize(SUN_DIR + toEye))), 48.0);
  float3 colour = tint * (0.35 + 1.6 * fresnel) + float3(1.0, 0.9, 0.75) * glint * 3.0;
  float alpha = lerp(0.12, 0.8, fresnel);
  return WeightedBlend(colour, alpha, v.viewDepth);
}
