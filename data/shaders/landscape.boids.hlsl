// The boids: small bright warm points, one per boid, added to the scene. The camera flies among
// the flock it follows, so boids passing right beside the lens fade out instead of filling the
// screen; the rest read as points of light ahead.
#include "landscape.sprite.hlsli"

static const float BOID_RADIUS = 0.2;
static const float NEAR_FADE_START = 3.0;   // world units from the camera: invisible closer than this
static const float NEAR_FADE_LENGTH = 6.0;  // fully bright from start + length on

[maxvertexcount(4)]
void GsParticle(point PointVertex input[1], inout TriangleStream<SpriteVertex> stream) {
  float3 p = input[0].world;
  float3 centre = mul(float4(p, 1.0), world).xyz;
  float nearFade = saturate((length(cameraPos.xyz - centre) - NEAR_FADE_START) / NEAR_FADE_LENGTH);
  if (nearFade <= 0.0) return;
  float pulse = 0.8 + 0.2 * sin(times.x * 5.0 + Hash(floor(p * 0.1)) * 6.283);
  EmitSprite(p, BOID_RADIUS, float3(1.0, 0.85, 0.6) * pulse * nearFade, stream);
}

float4 PsParticle(SpriteVertex v) : SV_Target {
  float4 sprite = Sprite.Sample(LinearClamp, v.uv);
  float fade = SoftFade(v.pos, v.tint.a, 3.0);
  return float4(v.tint.rgb * sprite.rgb * fade * 5.0, 0.0);
}
