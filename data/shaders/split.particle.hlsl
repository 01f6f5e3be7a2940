// Particles of the split: the lights that crawl along the tubes and the dust around them. Each
// arrives as a point with an alpha and becomes a camera-facing square in the geometry stage; they
// join the tubes in the weighted blend.
#include "common.hlsli"
#include "split.oit.hlsli"

Texture2D Sprite : register(t0);

cbuffer Particle : register(b0) {
  float4x4 world;
  float4x4 view;      // stored transposed, used with row vectors
  float4x4 viewProj;  // stored transposed
  float3 cameraPos;
};

// World units; the tubes' radius is 1. Far sprites grow a little so the dust never drops below a
// few pixels.
static const float HALF_SIZE = 0.6;
static const float GROWTH_WITH_DEPTH = 0.008;

struct ParticlePoint {
  float3 pos : TEXCOORD0;
  float alpha : TEXCOORD1;
};

struct SpriteVertex {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
  float alpha : TEXCOORD1;
  float viewDepth : TEXCOORD2;
};

ParticlePoint VsParticle(float3 position : POSITION, float alpha : TEXTURE) {
  ParticlePoint p;
  p.pos = position;
  p.alpha = alpha;
  return p;
}

[maxvertexcount(4)]
void GsParticle(point ParticlePoint input[1], inout TriangleStream<SpriteVertex> stream) {
  if (input[0].alpha <= 0.0) return;
  float3 centre = mul(float4(input[0].pos, 1.0), world).xyz;
  float viewDepth = mul(float4(centre, 1.0), view).z;
  if (viewDepth <= 0.0) return;
  // The camera's right and up axes in the world are the first two columns of the view matrix.
  float3 right = float3(view[0][0], view[1][0], view[2][0]);
  float3 up = float3(view[0][1], view[1][1], view[2][1]);
  float halfSize = HALF_SIZE + viewDepth * GROWTH_WITH_DEPTH;
  static const float2 corners[4] = {float2(-1.0, 1.0), float2(1.0, 1.0), float2(-1.0, -1.0), float2(1.0, -1.0)};
  for (int i = 0; i < 4; ++i) {
    SpriteVertex v;
    float3 p = centre + (right * corners[i].x + up * corners[i].y) * halfSize;
    v.pos = mul(float4(p, 1.0), viewProj);
    v.uv = corners[i] * float2(0.5, -0.5) + 0.5;
    v.alpha = input[0].alpha;
    v.viewDepth = viewDepth;
    stream.Append(v);
  }
  stream.RestartStrip();
}

WeightedOutput PsParticle(SpriteVertex v) {
  float4 s = Sprite.Sample(LinearClamp, v.uv);
  float alpha = saturate(s.a * v.alpha);
  // Warm and bright near the camera, fading into the haze further away.
  float haze = saturate(v.viewDepth / 400.0);
  float3 colour = lerp(float3(4.0, 2.6, 1.2), float3(0.9, 0.8, 1.0), haze);
  return WeightedBlend(colour, alpha, v.viewDepth);
}
