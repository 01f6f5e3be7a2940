// Sprites of the tunnel (the ropes' beads and the trail along the centre line): each point becomes
// a camera-facing square of the given world size, added into the HDR scene and faded where it
// comes close to the panels behind it, so no sprite is cut by a hard line.
#include "common.hlsli"

Texture2D Sprite : register(t0);
Texture2D<float> SceneDepth : register(t1);

cbuffer ParticleGeometry : register(b0) {
  float4x4 world;     // stored transposed
  float4x4 viewProj;  // stored transposed
  float3 cameraPos;
  float size;         // half size of a sprite in world units
};

cbuffer ParticlePixel : register(b0) {
  float nearPlane;
  float farPlane;
  float nearTimesFar;
  float farMinusNear;
  float4 colour;
};

static const float SOFT_DISTANCE = 25.0;  // world units over which a sprite fades into a panel
static const float CLOSE_DISTANCE = 40.0; // sprites fade out as they reach the camera

struct ParticlePoint {
  float3 world : TEXCOORD0;
};

struct SpriteVertex {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
  float viewDepth : TEXCOORD1;
};

// The vertex stage has no block of its own: the geometry stage places the sprites.
ParticlePoint VsParticle(float3 position : POSITION) {
  ParticlePoint p;
  p.world = position;
  return p;
}

// The square is built in clip space; the scale per screen axis is the length of the first two
// columns of viewProj (the view part only rotates, which leaves the projection's own scale).
[maxvertexcount(4)]
void GsParticle(point ParticlePoint input[1], inout TriangleStream<SpriteVertex> stream) {
  float4 clip = mul(mul(float4(input[0].world, 1.0), world), viewProj);
  if (clip.w <= 1.0) return;  // at or behind the near plane
  float2 scale = float2(length(float3(viewProj[0][0], viewProj[1][0], viewProj[2][0])),
                        length(float3(viewProj[0][1], viewProj[1][1], viewProj[2][1])));
  float2 extent = max(size, 0.0) * scale;
  static const float2 corners[4] = {float2(-1.0, 1.0), float2(1.0, 1.0), float2(-1.0, -1.0), float2(1.0, -1.0)};
  for (int i = 0; i < 4; ++i) {
    SpriteVertex v;
    v.pos = float4(clip.xy + corners[i] * extent, clip.z, clip.w);
    v.uv = corners[i] * float2(0.5, -0.5) + 0.5;
    v.viewDepth = clip.w;
    stream.Append(v);
  }
  stream.RestartStrip();
}

float4 PsParticle(SpriteVertex v) : SV_Target {
  float4 s = Sprite.Sample(LinearClamp, v.uv);
  // The depth buffer holds 0..1 non-linear depth; back to view distance along z.
  float d = SceneDepth.Load(int3(v.pos.xy, 0));
  float sceneDepth = nearTimesFar / max(farPlane - d * farMinusNear, 1e-4);
  float soft = saturate((sceneDepth - v.viewDepth) / SOFT_DISTANCE);
  float close = saturate((v.viewDepth - nearPlane) / CLOSE_DISTANCE);
  return float4(colour.rgb * colour.a * s.rgb * soft * close, 0.0);
}
