// The boids: bright warm sprites, one per boid, added to the scene.
#include "landscape.sprite.hlsli"

[maxvertexcount(4)]
void GsParticle(point PointVertex input[1], inout TriangleStream<SpriteVertex> stream) {
  float3 p = input[0].world;
  float pulse = 0.8 + 0.2 * sin(times.x * 5.0 + Hash(floor(p * 0.1)) * 6.283);
  EmitSprite(p, 1.1, float3(1.0, 0.85, 0.6) * pulse, stream);
}

float4 PsParticle(SpriteVertex v) : SV_Target {
  float4 sprite = Sprite.Sample(LinearClamp, v.uv);
  float fade = SoftFade(v.pos, v.tint.a, 3.0);
  return float4(v.tint.rgb * sprite.rgb * fade * 4.0, 0.0);
}
