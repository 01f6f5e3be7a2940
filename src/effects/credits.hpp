#pragma once
// The credits: two pictures of credit text over a wave of twinkling particles that drift sideways
// and bob up and down, with a vertical glow blurred from the particle layer, all tone-mapped into
// the back buffer. The particles and the text placement follow the blackboard's "credits" values;
// when the blackboard is reloaded the whole wave is rebuilt with the new values.

#include <cstdint>
#include <vector>

#include "effects/configured_effect.hpp"
#include "effects/title_layers.hpp"
#include "graphics/gpu_objects.hpp"
#include "parser/settings.hpp"
#include "support/math.hpp"

namespace kelv {

constexpr int32_t MAX_PARTICLES = 16384;  // points the particle vertex buffer holds

// One particle of the wave: it travels from -waveWidth to +waveWidth, bobbing with its own phase
// and fading with another.
struct CreditsParticle {
  float speed;       // horizontal, units per second
  float pos;         // horizontal position
  float height;      // amplitude of the vertical oscillation
  float angle;       // phase of the oscillation, radians
  float angleSpeed;  // radians per second
  float fade;        // brightness phase, radians
  float fadeSpeed;   // radians per second
};
static_assert(sizeof(CreditsParticle) == 7 * sizeof(float));

// A credits picture of height `size` whose left edge is at `left` and whose lower edge is at `pos`.
TextRect CreditsTextRect(float left, float size, float pos, float aspect);

class Credits : public ConfiguredEffect<CreditsSettings> {
 public:
  static constexpr const char* FACTORY_NAME = "credits";

  using ConfiguredEffect::ConfiguredEffect;

  bool Init() override;
  bool Update(const UpdateState& state) override;
  bool Render() override;
  const char* FactoryName() const override { return FACTORY_NAME; }

  // Respawns every particle with the blackboard's count and runs the wave for 1000 steps of
  // 0.05 s, so it is full when first seen.
  void ResetParticles();
  // Moves every particle by dt seconds and respawns those that passed the end of the wave. A
  // blackboard reloaded since the last step resets the wave first.
  void StepParticles(float dt);
  // The same step, writing the vertices only when asked for.
  void MoveParticles(float dt, bool placeVertices);
  // New particles in the listed slots, drawn from the blackboard values; the count is re-read
  // first and the particle arrays follow it.
  void Respawn(const int32_t* indices, int32_t count);
  // Particles copied and drawn this frame: the count, capped at what the vertex buffer holds.
  int32_t DrawCount() const;

  struct TextConstants {
    float unused[2];
  };
  static_assert(sizeof(TextConstants) == 8);

  std::vector<CreditsParticle> _particles;
  std::vector<vec4> _particleVerts;  // (pos, vertical offset, 0, cosine of the brightness phase)
  int32_t _numParticles = 0;
  GpuBundle _particleBundle;
  GpuBundle _compositeBundle;
  GpuBundle _textBundle;
  GpuState _clothState;
  GpuObjects _clothGpuObjects;
  ObjectHandle _particleTexture;
  TitlePicture _texts[2];
  ObjectHandle _csBlurY;
  ConstantBuffer<SpriteConstants> _cbParticle;
  ConstantBuffer<TitleCompositeConstants> _cbComposite;
  ConstantBuffer<TextConstants> _cbText;
  int32_t _randomCursor = 0;       // into the spread25 table
  std::vector<int32_t> _dead;      // slots to respawn after a step; keeps its capacity
};

}  // namespace kelv
