// Points of light lying on the terrain's crests: one sprite for some of the upper grid's points,
// twinkling slowly, added to the scene and to the glow.
#include "landscape.sprite.hlsli"

[maxvertexcount(4)]
void GsParticle(point PointVertex input[1], inout TriangleStream<SpriteVertex> stream) {
  float3 p = input[0].world;
  float h = Hash(p);
  if (h > 0.22) return;  // a scattering of lights, not the whole grid
  float twinkle = 0.55 + 0.45 * sin(times.y * (1.0 + h * 6.0) + h * 40.0);
  float3 colour = lerp(float3(1.0, 0.55, 0.25), float3(0.45, 0.75, 1.0), frac(h * 7.0)) * twinkle;
  EmitSprite(p + float3(0.0, 0.8, 0.0), 1.4, colour, stream);
}

Targets PsParticle(SpriteVertex v) {
  float4 sprite = Sprite.Sample(LinearClamp, v.uv);
  float fade = SoftFade(v.pos, v.tint.a, 2.0) * (1.0 - HazeAmount(v.tint.a));
  float3 colour = v.tint.rgb * sprite.rgb * fade * 1.6;
  Targets t;
  t.scene = float4(colour, 0.0);
  t.glow = float4(colour * 0.6, 0.0);
  return t;
}
