#pragma once
// The landscape: a dusk flight low over an endless streamed terrain, the camera chasing one of
// several flocks of boids that fly a loop over it and cutting between flocks at fixed times with a
// fade through black. The terrain is a dark lit lower surface under a glowing grid, with glowing
// points lying on it; the boids are additive sprites; a sky with a sun sits behind. Two HDR
// targets (the scene, and the light that glows) feed a blur, a lens flare and a tone-mapping
// composite into the back buffer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/boids.hpp"
#include "effects/configured_effect.hpp"
#include "effects/terrain.hpp"
#include "graphics/constant_buffer_pair.hpp"
#include "graphics/gpu_objects.hpp"
#include "parser/settings.hpp"
#include "support/camera.hpp"

namespace kelv {

constexpr int32_t MAX_FLOCKS = 128;
constexpr int32_t MAX_BOID_VERTICES = 1024 * 1024;  // the boid sprite buffer
constexpr int32_t NUM_WAYPOINTS = 100;
constexpr float CHASE_MAX_ACCELERATION = 50.0f;
constexpr float NO_CHASE_DURATION = 99999.0f;

struct CameraCut {
  float startTime;  // seconds of local time
  int32_t flock;
};
constexpr int32_t NUM_CAMERA_CUTS = 5;
// The last entry closes the list and is never reached within the effect's span.
constexpr CameraCut CAMERA_CUTS[NUM_CAMERA_CUTS] = {{0.0f, 2}, {3.5f, 6}, {15.0f, 5}, {19.0f, 2}, {1000.0f, 0}};

// A point and velocity after one step along a chase curve.
struct ChaseResult {
  vec3 point;
  vec3 velocity;
};

// The duration of the cubic from p (velocity v) to q (velocity w) whose end accelerations stay
// within 50 units/s^2: dt when that already holds, else the larger of the smallest positive roots
// for either end (NO_CHASE_DURATION when an end has none).
float ChaseDuration(vec3 p, vec3 v, vec3 q, vec3 w, float dt);
// One dt step along that curve; lands on (q, w) when the curve takes no longer than dt.
ChaseResult ChaseStep(vec3 p, vec3 v, vec3 q, vec3 w, float dt);
// The smallest positive real root of T^4 + a2 T^2 + a1 T + a0 (imaginary parts up to 1e-5 count
// as real), or NO_CHASE_DURATION.
float SmallestPositiveQuarticRoot(double a2, double a1, double a0);

// A camera that chases the centre of a flock at 10 units per second along ChaseStep curves.
class FollowCamera : public Camera {
 public:
  void Update(float dt) override;
  const Flock* _flock = nullptr;
};

class Landscape : public ConfiguredEffect<LandscapeSettings> {
 public:
  struct SkyBlock {
    vec2 dim;
    float pad0[2] = {0, 0};
    vec3 cameraPos;
    float pad1 = 0;
    vec3 cameraLookAt;
    float pad2 = 0;
    vec3 sunDir;
  };
  struct LandscapeVertexBlock {
    Matrix world;     // identity
    Matrix viewProj;  // transposed
    vec3 cameraPos;
  };
  struct LandscapePixelBlock {
    vec3 sunDir;
  };
  struct LandscapeGeometryBlock {
    vec2 dim;
    float pad[2] = {0, 0};
  };
  struct ParticlePixelBlock {
    float nearPlane, farPlane, nearTimesFar, farMinusNear;
    vec3 sunDir;
  };
  struct ParticleGeometryBlock {
    Matrix world;
    Matrix viewProj;  // transposed
    vec3 cameraPos;
    float pad = 0;
    vec4 times;  // local and global seconds, 0, 0
  };
  struct LensFlareBlock {
    float dispersion, numGhosts, haloWidth, strength;
  };
  struct CompositeBlock {
    float exposure, minWhite, fade, pad, localTime, globalTime;
  };

  // The three blocks both terrain surfaces read.
  struct TerrainConstants {
    ConstantBuffer<LandscapeVertexBlock> vertex;
    ConstantBuffer<LandscapePixelBlock> pixel;
    ConstantBuffer<LandscapeGeometryBlock> geometry;
    bool Create() { return vertex.Create() && pixel.Create() && geometry.Create(); }
  };

  static constexpr const char* FACTORY_NAME = "landscape";

  using ConfiguredEffect::ConfiguredEffect;
  ~Landscape() override;

  bool Init() override;
  bool Update(const UpdateState& state) override;
  bool FixedUpdate(const FixedUpdateState& state) override;
  bool Render() override;
  void RenderUnseen() override;
  const char* FactoryName() const override { return FACTORY_NAME; }

  // The CPU side, callable without a device.
  void SetupFlocks();
  void StepFlocks(float dt);  // one task per flock
  void TakeCameraCuts(float now);
  void UpdateFlockWeights(float localSeconds);
  // The flocks and boids that are drawn: at most MAX_FLOCKS flocks, and boids per flock bounded
  // so that all of them fit the sprite buffer.
  int32_t FlockCount() const { return _numFlocks; }
  int32_t TotalBoids() const;

  TerrainStream _terrain;
  std::unique_ptr<Flock> _flocks[MAX_FLOCKS];
  int32_t _numFlocks = 0;
  std::unique_ptr<TerrainClearanceBehaviour> _clearance;
  std::unique_ptr<SpacingBehaviour> _spacing;
  CardinalSpline _waypoints;
  FollowCamera _camera;
  int32_t _currentFlock = 0;
  int32_t _cutIndex = -1;
  float _fade = 1.0f;
  int32_t _randomFloatCursor = 0;
  int32_t _randomIntCursor = 0;

  GpuBundle _landscapeLowerBundle;
  GpuBundle _landscapeUpperBundle;
  GpuBundle _skyBundle;
  GpuBundle _compositeBundle;
  GpuBundle _lensFlareBundle;
  GpuBundle _particleBundle;
  GpuBundle _boidsBundle;
  ConstantBuffer<LensFlareBlock> _cbLensFlare;
  ConstantBuffer<CompositeBlock> _cbComposite;
  ConstantBuffer<SkyBlock> _cbSky;
  TerrainConstants _cbTerrain;
  ConstantBufferPair<ParticlePixelBlock, ParticleGeometryBlock> _cbParticle;  // lights and boids
  ObjectHandle _particleTexture;
  ObjectHandle _boidTexture;

 private:
  float DrawFloat();
  int32_t DrawInt();
  void FillCameraBuffers(const UpdateState& state);
  void StreamTerrain();
  void RenderBoids(ObjectHandle scene, ObjectHandle depth, const Viewport& viewport);
};

}  // namespace kelv
