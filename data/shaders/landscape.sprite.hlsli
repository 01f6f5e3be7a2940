// Camera-facing sprites from points, shared by the terrain's particles and the boids: the geometry
// stage turns each point into a square in world space facing the camera, and the pixel stage
// fades the sprite where it comes close to the scene's depth so it never cuts a hard line.
#include "landscape.common.hlsli"

cbuffer SpriteGeometry : register(b0) {
  float4x4 world;
  float4x4 viewProj;  // transposed: used with row vectors
  float4 cameraPos;   // xyz
  float4 times;       // local seconds, global seconds
};

cbuffer SpritePixel : register(b0) {
  float nearPlane;
  float farPlane;
  float nearTimesFar;
  float farMinusNear;
  float3 sunDir;
};

Texture2D Sprite : register(t0);
Texture2D SceneDepth : register(t1);

struct PointVertex {
  float4 pos : SV_Position;
  float3 world : TEXCOORD0;
};

struct SpriteVertex {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
  float4 tint : TEXCOORD1;  // rgb colour, a: linear depth of the sprite
};

// The vertex stage has no constants of its own: the geometry stage places the point.
PointVertex VsParticle(float3 position : POSITION) {
  PointVertex v;
  v.world = position;
  v.pos = float4(position, 1.0);
  return v;
}

float Hash(float3 p) {
  return frac(sin(dot(p, float3(12.9898, 78.233, 37.719))) * 43758.5453);
}

void EmitSprite(float3 position, float radius, float3 colour, inout TriangleStream<SpriteVertex> stream) {
  float3 centre = mul(float4(position, 1.0), world).xyz;
  float3 toCamera = cameraPos.xyz - centre;
  float distance = length(toCamera);
  if (distance < 0.5) return;
  float3 forward = -toCamera / distance;
  float3 up = abs(forward.y) < 0.99 ? float3(0.0, 1.0, 0.0) : float3(1.0, 0.0, 0.0);
  float3 right = normalize(cross(up, forward)) * radius;  // clockwise corners face the camera
  up = cross(forward, right);
  const float2 corners[4] = {float2(-1.0, 1.0), float2(1.0, 1.0), float2(-1.0, -1.0), float2(1.0, -1.0)};
  for (int i = 0; i < 4; ++i) {
    SpriteVertex v;
    float3 p = centre + right * corners[i].x + up * corners[i].y;
    v.pos = mul(float4(p, 1.0), viewProj);
    v.uv = corners[i] * float2(0.5, -0.5) + 0.5;
    v.tint = float4(colour, v.pos.w);
    stream.Append(v);
  }
  stream.RestartStrip();
}

// 1 where the scene lies well behind the sprite, falling to 0 where it meets the sprite.
float SoftFade(float4 position, float spriteDepth, float softness) {
  float stored = SceneDepth.Load(int3(int2(position.xy), 0)).r;
  float sceneDepth = nearTimesFar / max(farPlane - stored * farMinusNear, 1e-4);
  return saturate((sceneDepth - spriteDepth) / softness);
}
