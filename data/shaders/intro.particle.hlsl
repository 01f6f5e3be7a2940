// The intro's rings: warm glowing points, drawn with premultiplied alpha over the background.
#include "clip_sprites.hlsli"

Texture2D Sprite : register(t0);

static const float HALF_SIZE = 5.0;                  // world units
static const float3 COLOR = float3(1.0, 0.62, 0.3);  // warm, above 1 once scaled: it glows

[maxvertexcount(4)]
void GsParticle(point ParticlePoint input[1], inout TriangleStream<SpriteVertex> stream) {
  // Rings further out are a little dimmer, so the centre reads as the heart of the swirl.
  float radius = length(input[0].data.xz);
  float brightness = lerp(1.3, 0.8, saturate(radius / 500.0));
  EmitSprite(input[0].data.xyz, HALF_SIZE, brightness, stream);
}

float4 PsParticle(SpriteVertex v) : SV_Target {
  float4 s = Sprite.Sample(LinearClamp, v.uv);
  return float4(s.rgb * COLOR * v.brightness, s.a * 0.5);
}
