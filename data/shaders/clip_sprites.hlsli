// Point particles expanded to camera-facing textured squares in the geometry stage, as the intro's
// rings and the credits' wave draw them.
//
// A particle arrives as one point; the square around it is built in clip space, so its size is a
// world size that shrinks with distance. The scale per screen axis is the length of the first
// two columns of viewProj: the view part only rotates, which leaves the projection's own scale.
#include "common.hlsli"

cbuffer Particle : register(b0) {
  float4x4 world;
  float4x4 viewProj;
};

// What the vertex stage hands on: the point's data, and a position the geometry stage ignores.
struct ParticlePoint {
  float4 pos : SV_Position;
  float4 data : TEXCOORD0;
};

// Every point is handed on as it came: the geometry stage, which owns the constants, places it.
ParticlePoint VsParticle(float4 position : POSITION) {
  ParticlePoint p;
  p.pos = float4(position.xyz, 1.0);
  p.data = position;
  return p;
}

struct SpriteVertex {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
  float brightness : TEXCOORD1;
};

// Emits the square of a particle at `position` with half-size `halfSize` in world units.
void EmitSprite(float3 position, float halfSize, float brightness, inout TriangleStream<SpriteVertex> stream) {
  float4 clip = mul(mul(float4(position, 1.0), world), viewProj);
  if (clip.w <= 0.0) return;  // behind the camera
  float2 scale = float2(length(float3(viewProj[0][0], viewProj[1][0], viewProj[2][0])),
                        length(float3(viewProj[0][1], viewProj[1][1], viewProj[2][1])));
  float2 extent = halfSize * scale;
  static const float2 corners[4] = {float2(-1.0, 1.0), float2(1.0, 1.0), float2(-1.0, -1.0), float2(1.0, -1.0)};
  for (int i = 0; i < 4; ++i) {
    SpriteVertex v;
    v.pos = float4(clip.xy + corners[i] * extent, clip.z, clip.w);
    v.uv = corners[i] * float2(0.5, -0.5) + 0.5;
    v.brightness = brightness;
    stream.Append(v);
  }
  stream.RestartStrip();
}
