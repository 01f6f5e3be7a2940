#pragma once
// The intro: twenty rings of glowing points turning about the vertical axis over a dark gradient,
// seen through the effect's free-flying camera, and three title images placed and faded by
// blackboard values. The title layer is distorted and blurred into a glow, the background blurred
// vertically, and everything is tone-mapped into the back buffer.
//
// The rings are advanced and copied into the particle vertex buffer by scheduler tasks, one per
// ring. The buffer holds three frames of particles; each frame writes the next slice with
// no-overwrite mapping and the buffer is discarded when the slices wrap, so the GPU can still read
// the previous frames while the next one is written.

#include <array>
#include <cstdint>
#include <vector>

#include "effects/configured_effect.hpp"
#include "effects/title_layers.hpp"
#include "graphics/gpu_objects.hpp"
#include "parser/settings.hpp"
#include "support/math.hpp"

namespace kelv {

constexpr int32_t MAX_NUM_PARTICLES = 10000;  // particles per vertex-buffer slice
constexpr int32_t VB_FRAMES = 3;              // slices in the particle vertex buffer
constexpr int32_t INTRO_RINGS = 20;
constexpr int32_t MAX_INTRO_RINGS = 24;
constexpr float INTRO_RING_SPACING = 25.0f;
constexpr float INTRO_BLUR_RADIUS = 20.0f;

// One ring of particles orbiting the vertical axis at a fixed radius.
struct RadialEmitter {
  std::vector<vec4> positions;  // (x, 0, z, 1): the vertex data
  std::vector<float> angles;    // radians about the vertical axis
  std::vector<float> speeds;    // radians per second
  int32_t count = 0;            // particles alive
  int32_t maxParticles = 0;
  float radius = 0.0f;

  // Allocates the slots, spawns every one and warms the ring up for 1000 steps of 0.05 s.
  void Create(float radius, int32_t maxParticles);
  // A new particle in slot index, at an angle in [0.1, 1.0] turning at a quarter of it per second.
  void Spawn(int32_t index);
  // Refills empty slots, then turns every particle by dt seconds.
  void Update(float dt);
  // Update's two halves: the turn (with the refill), and the vertex positions from the angles.
  void Turn(float dt);
  void PlaceParticles();
};

// The rings' shared cursor into the uniform random table (spawning happens on the main thread).
extern int32_t g_radialEmitterCursor;
// The slice of the particle vertex buffer the current frame uses, shared by every intro.
extern int32_t g_vbFrame;

// The mapping for this frame's particle upload: once every slice has been used the index wraps to
// 0 and the buffer is discarded, otherwise the next slice is written without overwriting.
MapType BeginParticleFrame(int32_t& vbFrame);

// Particles a ring may hold so that all rings fit one slice; out-of-range settings are clamped.
int32_t ParticlesPerRing(int32_t numParticles, int32_t rings);

// Advances every ring by dt, one scheduler task per ring; returns when all are done.
void UpdateRings(RadialEmitter* rings, int32_t count, float dt);

// Copies the rings' particles one after another into a slice of MAX_NUM_PARTICLES vertices, one
// task per ring, and returns how many were written (never more than the slice holds).
int32_t CopyRingsToSlice(const RadialEmitter* rings, int32_t count, vec4* slice);

// A title line of height `size` whose right edge is at `right` and whose lower edge is at `pos`.
TextRect IntroTextRect(float right, float size, float pos, float aspect);

class Intro : public ConfiguredEffect<IntroSettings> {
 public:
  static constexpr const char* FACTORY_NAME = "intro";

  using ConfiguredEffect::ConfiguredEffect;

  bool Init() override;
  bool Update(const UpdateState& state) override;
  bool FixedUpdate(const FixedUpdateState& state) override;
  bool Render() override;
  void RenderUnseen() override;
  const char* FactoryName() const override { return FACTORY_NAME; }

  // Appends the twenty rings, radius 25 to 500, each holding num_particles (as far as they fit).
  void CreateRings();

  struct BackgroundConstants {
    vec4 innerColor;
    vec4 outerColor;
  };
  struct TextConstants {
    float time;
    float distortBrightness;
  };
  static_assert(sizeof(TextConstants) == 8);

  std::array<RadialEmitter, MAX_INTRO_RINGS> _emitters;
  int32_t _numEmitters = 0;
  GpuBundle _backgroundBundle;
  ConstantBuffer<BackgroundConstants> _cbBackground;
  GpuBundle _compositeBundle;
  ConstantBuffer<TitleCompositeConstants> _cbComposite;
  ConstantBuffer<SpriteConstants> _cbParticle;
  GpuBundle _textBundle;
  ConstantBuffer<TextConstants> _cbText;
  ObjectHandle _blurCs;
  ObjectHandle _particleTexture;
  GpuBundle _particleBundle;
  int32_t _numParticles = 0;
  float _localTime = 0.0f;
  TitlePicture _titles[3];
};

}  // namespace kelv
