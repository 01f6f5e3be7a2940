// The credits' wave: cool twinkling points. A point is (x, vertical offset, 0, cosine of its
// brightness phase); the phase makes each particle swell and fade on its own rhythm.
#include "clip_sprites.hlsli"

Texture2D Sprite : register(t0);

static const float HALF_SIZE = 4.0;                  // world units
static const float3 COLOR = float3(0.55, 0.8, 1.0);

[maxvertexcount(4)]
void GsParticle(point ParticlePoint input[1], inout TriangleStream<SpriteVertex> stream) {
  float twinkle = input[0].data.w * 0.5 + 0.5;
  float brightness = 0.15 + 2.0 * twinkle * twinkle;
  EmitSprite(float3(input[0].data.xy, 0.0), HALF_SIZE, brightness, stream);
}

float4 PsParticle(SpriteVertex v) : SV_Target {
  float4 s = Sprite.Sample(LinearClamp, v.uv);
  return float4(s.rgb * COLOR * v.brightness, s.a * 0.5);
}
