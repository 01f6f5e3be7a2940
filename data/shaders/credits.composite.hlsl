// The credits' final image: the sharp particles, their vertical glow and the credit texts,
// tone-mapped into the back buffer.
#include "common.hlsli"
#include "text_layer.hlsli"
#include "title_composite.hlsli"

Texture2D Particles : register(t0);
Texture2D ParticleGlow : register(t1);
Texture2D Texts : register(t2);

float4 PsComposite(QuadVertex v) : SV_Target {
  float3 particles = Particles.Sample(LinearClamp, v.uv).rgb;
  float3 glow = ParticleGlow.Sample(LinearClamp, v.uv).rgb;
  // Every layer is cleared to clearLevel. The text pictures draw opaquely, so inside their
  // rectangles their black background replaces it: taken off everywhere, the rectangles do not
  // show as darker boxes over the rest of the layer.
  float3 texts = max(Texts.Sample(LinearClamp, TextLayerUv(v.uv)).rgb - clearLevel, 0.0);
  float3 color = particles + glow * 1.5 + texts * 1.5;
  return float4(TonemapChannels(color, exposure, minWhite), 1.0);
}
