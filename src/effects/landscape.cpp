/*
 * Steers flocks of boids over streamed terrain, follows one flock with a camera that cuts by a
 * timetable, and draws the scene with bloom and a lens flare. FixedUpdate moves flocks, cuts and
 * camera in that order; Update copies the resulting camera into the constant buffers; Render
 * streams the terrain and goes from sky and ground through sprites and blurs to the composite. The
 * flocks hold raw pointers to the waypoints and to two behaviours owned by the effect, and the
 * camera holds one to its flock, so SetupFlocks has to replace them together.
 */
#include "effects/landscape.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <string_view>

#include "core/init_sequence.hpp"
#include "effects/blackboard_reads.hpp"
#include "effects/point_sprites.hpp"
#include "graphics/fullscreen_effect.hpp"
#include "graphics/graphics.hpp"
#include "resources/resource_manager.hpp"
#include "support/random.hpp"
#include "support/task_fan_out.hpp"

namespace kelv {

namespace {

// Length of both end velocities that FollowCamera hands to ChaseStep, in units per second.
constexpr float CHASE_SPEED = 10.0f;
constexpr float WAYPOINT_RADIUS = 500.0f;
constexpr float WAYPOINT_ANGLE_STEP = 0.06283186f;  // the float nearest 2 pi / 100
constexpr int32_t WARM_UP_STEPS = 250;
constexpr float WARM_UP_STEP = 0.01f;

struct FlockStep {
  Flock* flock;
  float dt;
};
void StepFlock(const FlockStep& step) { step.flock->Update(step.dt); }

// The terrain's three vertex buffers, mapped for one frame's copy.
class GpuTerrainTarget : public TerrainBufferTarget {
 public:
  GpuTerrainTarget(GraphicsContext* ctx, ObjectHandle lower, ObjectHandle upper, ObjectHandle particles)
      : _ctx(ctx), _lower(lower), _upper(upper), _particles(particles) {}

  // All or nothing: if one map fails, those that succeeded are undone, so Unmap belongs only to a
  // Map that returned true. After a failure the buffers may still hold pointers to unmapped memory
  // and must not be used.
  bool Map(TerrainBuffers* buffers) override {
    buffers->lower = static_cast<vec3*>(_ctx->MapWriteDiscard(_lower));
    buffers->upper = static_cast<vec3*>(_ctx->MapWriteDiscard(_upper));
    buffers->particles = static_cast<vec3*>(_ctx->MapWriteDiscard(_particles));
    if (buffers->lower && buffers->upper && buffers->particles) return true;
    if (buffers->lower) _ctx->Unmap(_lower);
    if (buffers->upper) _ctx->Unmap(_upper);
    if (buffers->particles) _ctx->Unmap(_particles);
    return false;
  }
  void Unmap() override {
    _ctx->Unmap(_particles);
    _ctx->Unmap(_lower);
    _ctx->Unmap(_upper);
  }

 private:
  GraphicsContext* _ctx;
  ObjectHandle _lower, _upper, _particles;
};

}  // namespace

// --- chasing ------------------------------------------------------------------------------------

float SmallestPositiveQuarticRoot(double a2, double a1, double a0) {
  // All four roots at once (Weierstrass iteration) from points spread on a circle that encloses them.
  using Complex = std::complex<double>;
  // T^4 + a2 T^2 + a1 T + a0, highest power first; the cubic term is zero. For a2 = -5, a1 = 0 and
  // a0 = 4 the roots are -2, -1, 1 and 2, and the result is 1.
  const double coefficients[5] = {1.0, 0.0, a2, a1, a0};
  auto evaluate = [&](Complex z) {
    Complex r = 0.0;
    for (double c : coefficients) r = r * z + c;
    return r;
  };
  // No root of a polynomial with leading coefficient 1 lies further out than 1 plus its largest
  // other coefficient in magnitude; the example above gives 6.
  const double radius = 1.0 + std::max({std::abs(a2), std::abs(a1), std::abs(a0)});
  Complex roots[4];
  const Complex seed(0.4, 0.9);
  // Powers of a number off the real axis give four different starting points. Two equal ones would
  // make the denominator below zero.
  for (int k = 0; k < 4; ++k) roots[k] = radius * std::pow(seed, k);
  for (int iteration = 0; iteration < 2000; ++iteration) {
    double change = 0.0;
    for (int k = 0; k < 4; ++k) {
      Complex denominator = 1.0;
      for (int j = 0; j < 4; ++j) {
        if (j != k) denominator *= roots[k] - roots[j];
      }
      // Coinciding estimates make the product zero. With the tiny value in its place, a polynomial
      // that is already zero there gives a step of 0 instead of NaN.
      if (std::abs(denominator) == 0.0) denominator = 1e-300;
      const Complex step = evaluate(roots[k]) / denominator;
      // Written back at once, so the later estimates of the same round already use it.
      roots[k] -= step;
      change = std::max(change, std::abs(step));
    }
    // Negated so that NaN ends the loop as well: a NaN radius fails the comparison, and std::max
    // keeps the old change when the step is NaN.
    if (!(change > 1e-15 * radius)) break;
  }
  double best = NO_CHASE_DURATION;
  for (const Complex& root : roots) {
    // The iteration can leave a tiny imaginary remainder on a real root, hence the tolerance. NaN
    // fails every comparison here, and without a match the result stays NO_CHASE_DURATION, which
    // is also the upper limit.
    if (std::abs(root.imag()) <= 1e-5 && root.real() > 0.0 && root.real() < best) best = root.real();
  }
  return float(best);
}

float ChaseDuration(vec3 p, vec3 v, vec3 q, vec3 w, float dt) {
  // Control points of a cubic Bezier curve that leaves p with velocity v and reaches q with
  // velocity w after dt seconds: its slope at the start is 3 (b1 - p) / dt = v.
  const vec3 b1 = p + v * (dt / 3.0f);
  const vec3 b2 = q - w * (dt / 3.0f);
  // Second derivatives of the curve at its two ends; divided by dt squared they are accelerations.
  // The acceleration of a cubic changes linearly along it, so its length is greatest at one of the
  // ends and checking both is enough.
  const vec3 e0 = (p - 2.0f * b1 + b2) * 6.0f;
  const vec3 e1 = (b1 - 2.0f * b2 + q) * 6.0f;
  const float dt2 = dt * dt;
  // Both ends stay under the limit, so the target can be reached within this very step.
  if (Length(e0) / dt2 < CHASE_MAX_ACCELERATION && Length(e1) / dt2 < CHASE_MAX_ACCELERATION) return dt;

  // 2500 T^4 = 36 |d - M T / 3|^2 for each end, M = 2 v + w at the start and v + 2 w at the end.
  const vec3 d = q - p;
  // The square expands into 36 (d.d - 2/3 T M.d + T^2 M.M / 9); divided by 2500 and moved to one
  // side it gives the three coefficients. With |d| = 1 and M = 0 that leaves T^4 = 0.0144, so T is
  // about 0.346 seconds. When d isn't zero the last coefficient is negative, so a positive root
  // exists.
  auto endRoot = [&](vec3 m) {
    const double k = 36.0 / 2500.0;
    return SmallestPositiveQuarticRoot(-k * double(Dot(m, m)) / 9.0, k * (2.0 / 3.0) * double(Dot(m, d)),
                                       -k * double(Dot(d, d)));
  };
  // The end that needs more time decides, since one duration has to serve both.
  return std::max(endRoot(2.0f * v + w), endRoot(v + 2.0f * w));
}

ChaseResult ChaseStep(vec3 p, vec3 v, vec3 q, vec3 w, float dt) {
  const float duration = ChaseDuration(p, v, q, w, dt);
  // The share of the curve covered in this step. The rest is dropped: the next call plans a new
  // curve from wherever this one ends.
  const float f = dt / duration;
  // A duration equal to dt gives 1, and the target itself is returned, free of the rounding in the
  // polynomials below.
  if (f >= 0.99999f) return {q, w};
  const vec3 b1 = p + v * (duration / 3.0f);
  const vec3 b2 = q - w * (duration / 3.0f);
  const float g = 1.0f - f;
  // With both velocities zero, a distance of 1, dt = 0.01 and a duration of 0.346, f is about
  // 0.029 and the point moves by 3 f^2 - 2 f^3, about 0.0025.
  const vec3 point = p * (g * g * g) + b1 * (3.0f * g * g * f) + b2 * (3.0f * g * f * f) + q * (f * f * f);
  const vec3 tangent = ((b1 - p) * (g * g) + (b2 - b1) * (2.0f * g * f) + (q - b2) * (f * f)) * 3.0f;
  // The tangent is per unit of the curve parameter; dividing by the duration makes it units per
  // second.
  return {point, tangent * (1.0f / duration)};
}

void FollowCamera::Update(float dt) {
  if (_flock != nullptr) {
    const vec3 target = _flock->_center;
    // The same vector serves as the velocity at both ends: the chase treats camera and target as
    // both moving along the line between them at CHASE_SPEED. The flock's real velocity isn't
    // used.
    const vec3 v = Normalize(target - _pos) * CHASE_SPEED;
    const ChaseResult step = ChaseStep(_pos, v, target, v, dt);
    _pos = step.point;
    // Resting exactly on the centre gives no direction: keep looking the way it looked.
    const vec3 dir = Normalize(step.velocity);
    if (Dot(dir, dir) > 0.0f) _dir = dir;
  }
  // Runs without a flock too, and after the changes to _pos and _dir so that it works from the new
  // values.
  Camera::Update(dt);
}

// --- effect -------------------------------------------------------------------------------------

Landscape::~Landscape() = default;

float Landscape::DrawFloat() { return DrawRandom(Random().uniform, _randomFloatCursor); }
int32_t Landscape::DrawInt() { return DrawRandom(Random().integers, _randomIntCursor); }

int32_t Landscape::TotalBoids() const {
  int32_t total = 0;
  for (int32_t i = 0; i < _numFlocks; ++i) total += _flocks[i]->_count;
  return total;
}

bool Landscape::Init() {
  EnterScope();

  ApplyCameraSettings(_settings.camera);

  const std::vector<uint32_t> lowerIndices = BuildLowerIndices();
  const std::vector<uint32_t> upperIndices = BuildUpperIndices();

  // Both terrain surfaces: every chunk slot's grid points in a dynamic buffer over a static index
  // list. The terrain writes only the alpha of the glow target: its own colour does not glow.
  auto surfaceOptions = [](int32_t vertices, const std::vector<uint32_t>& indices, BlendDesc blend) {
    // Without independent blending Direct3D 11 applies target 0's settings to all targets and
    // would ignore the write mask set for target 1.
    blend.IndependentBlendEnable = true;
    blend.RenderTarget[1].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALPHA;
    return BundleOptions()
        .DynamicVb(vertices, sizeof(vec3))
        .StaticIb(indices)
        .InputElement(CD3D11_INPUT_ELEMENT_DESC("POSITION", DXGI_FORMAT_R32G32B32_FLOAT))
        .BlendDesc(blend);
  };
  INIT_SOFT(_landscapeLowerBundle.Create(
      surfaceOptions(MAX_CHUNKS * Chunk::LOWER_VERTS, lowerIndices, BlendDesc())
          .VertexShader("shaders/out/landscape.lower", "VsLandscape")
          .GeometryShader("shaders/out/landscape.lower", "GsLandscape")
          .PixelShader("shaders/out/landscape.lower", "PsLandscape")));
  INIT_SOFT(_landscapeUpperBundle.Create(
      surfaceOptions(MAX_CHUNKS * Chunk::UPPER_VERTS, upperIndices, blendDescAlphaBlend)
          .VertexShader("shaders/out/landscape.landscape", "VsLandscape")
          .GeometryShader("shaders/out/landscape.landscape", "GsLandscape")
          .PixelShader("shaders/out/landscape.landscape", "PsLandscape")));
  // Depth is disabled because the sky is drawn first and must not hide anything drawn after it.
  INIT_HARD(_skyBundle.Create(BundleOptions()
      .DepthStencilDesc(depthDescDepthDisabled)
      .VertexShader("shaders/out/common", "VsQuad")
      .PixelShader("shaders/out/landscape.sky", "PsSky")));
  INIT_HARD(_compositeBundle.Create(BundleOptions()
      .VertexShader("shaders/out/common", "VsQuad")
      .PixelShader("shaders/out/landscape.composite", "PsComposite")));
  INIT_HARD(_lensFlareBundle.Create(BundleOptions()
      .VertexShader("shaders/out/common", "VsQuad")
      .PixelShader("shaders/out/landscape.lensflare", "PsLensFlare")));
  INIT_SOFT(_particleBundle.Create(PointSpriteOptions(PARTICLE_VERTICES)
      .VertexShader("shaders/out/landscape.particle", "VsParticle")
      .GeometryShader("shaders/out/landscape.particle", "GsParticle")
      .PixelShader("shaders/out/landscape.particle", "PsParticle")));
  INIT_SOFT(_boidsBundle.Create(PointSpriteOptions(MAX_BOID_VERTICES)
      .VertexShader("shaders/out/landscape.boids", "VsParticle")
      .GeometryShader("shaders/out/landscape.boids", "GsParticle")
      .PixelShader("shaders/out/landscape.boids", "PsParticle")
      .RasterizerDesc(rasterizeDescCullNone)));

  INIT_HARD(_cbLensFlare.Create());
  INIT_HARD(_cbComposite.Create());
  INIT_HARD(_cbSky.Create());
  INIT_HARD(_cbTerrain.Create());
  INIT_HARD(_cbParticle.Create());

  INIT_SOFT_ASSIGN(_particleTexture, RESOURCE_MANAGER.LoadTexture("gfx/landscape_particle.png"));
  INIT_SOFT_ASSIGN(_boidTexture, RESOURCE_MANAGER.LoadTexture("gfx/landscape_boids.png"));

  SetupFlocks();
  // SetupFlocks clears the camera's flock, so it is chosen afterwards. Without flocks it stays
  // null and FollowCamera leaves the camera where it is.
  _camera._flock = _numFlocks > 0 ? _flocks[0].get() : nullptr;
  // Runs the flocks for 250 * 0.01 = 2.5 seconds, so the first frame doesn't show the square
  // patches they start in.
  for (int32_t i = 0; i < WARM_UP_STEPS; ++i) StepFlocks(WARM_UP_STEP);

  return LeaveScope();
}

void Landscape::SetupFlocks() {
  // The old flocks go first because they point at the behaviours replaced below; the camera lets
  // go of its flock because that flock is destroyed here.
  for (std::unique_ptr<Flock>& flock : _flocks) flock.reset();
  _numFlocks = 0;
  _camera._flock = nullptr;
  _clearance = std::make_unique<TerrainClearanceBehaviour>();
  _spacing = std::make_unique<SpacingBehaviour>();

  // Read once per setup: a later change of the blackboard value doesn't move the waypoints.
  const float clearance = BlackboardFloat("landscape.clearance");
  _waypoints._points.clear();
  _waypoints._step = 1.0f;
  float u = 0.0f;
  for (int32_t k = 0; k < NUM_WAYPOINTS; ++k) {
    // The path is a circle round the origin that starts at x = 0, z = 500 and follows the height
    // of the ground plus the clearance.
    const float x = std::sin(u) * WAYPOINT_RADIUS;
    const float z = std::cos(u) * WAYPOINT_RADIUS;
    _waypoints._points.push_back({x, clearance + GroundHeight(x, z), z});
    u += WAYPOINT_ANGLE_STEP;
  }

  const BoidsSettings& boids = _settings.boids;
  const int32_t flockCount = std::clamp(boids.num_flocks, 0, MAX_FLOCKS);
  if (flockCount != boids.num_flocks)
    LOG_WARN << "landscape: " << boids.num_flocks << " flocks configured, " << flockCount << " used";
  // Every boid is one sprite vertex: the flocks together must fit the sprite buffer.
  const int32_t perFlock = std::clamp(boids.boids_per_flock, 0, MAX_BOID_VERTICES / std::max(flockCount, 1));
  // perFlock is at most an equal share of the sprite buffer; the max with 1 keeps that division
  // defined when there are no flocks.
  if (perFlock != boids.boids_per_flock)
    LOG_WARN << "landscape: " << boids.boids_per_flock << " boids per flock configured, " << perFlock << " used";

  const float sum = boids.wander_scale + boids.cohesion_scale + boids.follow_scale;
  // Scales the three attached weights to a sum of 1: scales of 1, 1 and 2 become 0.25, 0.25 and
  // 0.5. Scales that add up to zero give weights of zero.
  const float g = sum != 0.0f ? 1.0f / sum : 0.0f;
  for (int32_t f = 0; f < flockCount; ++f) {
    auto flock = std::make_unique<Flock>(perFlock, boids.max_speed, boids.max_force, &_waypoints);
    // The order is the same for every flock, as the shared behaviours need: clearance sits at
    // position 0 and spacing at 2. The settings pair up in an unexpected way: follow_scale weighs
    // the clearance, wander_scale the path and cohesion_scale the spacing.
    flock->AddBehaviour(_clearance.get(), boids.follow_scale * g);
    flock->AddBehaviour(&flock->_followPath, boids.wander_scale * g);
    flock->AddBehaviour(_spacing.get(), boids.cohesion_scale * g);

    // One waypoint per flock; its boids start in a square of 40 by 40 units round it.
    const vec3 w = _waypoints._points[size_t(DrawInt() % NUM_WAYPOINTS)];
    for (int32_t i = 0; i < perFlock; ++i) {
      // A draw between 0 and 1 becomes an offset between -20 and 20, so 0.75 gives 10. a is used
      // along z and b along x.
      const float a = DrawFloat() * 40.0f - 20.0f;
      const float b = DrawFloat() * 40.0f - 20.0f;
      flock->_positions[size_t(i)] = {w.x + b, w.y + 50.0f * Noise2(0.01f * b, 0.01f * a), w.z + a};
    }
    // Moves only the ownership: the flock's address stays the same, and with it the pointer it
    // holds to its own _followPath.
    _flocks[f] = std::move(flock);
  }
  _numFlocks = flockCount;
}

void Landscape::StepFlocks(float dt) {
  // The flocks share the spacing behaviour's random cursor: in parallel, which pairs each flock
  // draws depends on the threads' timing.
  if (FixedDrawOrder()) {
    // One after another, so flock 0 draws its pairs before flock 1 in every run.
    for (int32_t i = 0; i < _numFlocks; ++i) _flocks[i]->Update(dt);
    return;
  }
  // One task per flock, so no two tasks move the same boids. The cuts and the camera read the
  // flocks right after this, so they rely on the tasks being done when it returns.
  RunAsTasks<FlockStep, StepFlock>(_numFlocks, [&](int32_t i) { return FlockStep{_flocks[i].get(), dt}; });
}

void Landscape::TakeCameraCuts(float now) {
  const int32_t b = _cutIndex;
  // The last cut has no successor to read, so from there on the cut and _fade stay as they are.
  if (b == NUM_CAMERA_CUTS - 1) return;
  const float next = CAMERA_CUTS[b + 1].startTime;
  // The first cut is taken whatever the time. A call takes at most one cut, so a jump forward over
  // three of them needs three fixed steps to catch up.
  if (b == -1 || now >= next) {
    _cutIndex = b + 1;
    // A cut to a flock beyond the configured ones goes to the flock its number wraps to; with no
    // flocks at all the camera stays where it is.
    if (_numFlocks == 0) return;
    // With 4 flocks, a cut to flock 6 shows flock 2.
    _currentFlock = CAMERA_CUTS[_cutIndex].flock % _numFlocks;
    const Flock* flock = _flocks[_currentFlock].get();
    _camera._flock = flock;
    // The camera starts up to 20 units to either side of the flock's centre, 5 to 10 above it and
    // 5 to 20 further along z, drawn anew at each cut.
    const float x = DrawFloat() * 40.0f - 20.0f;
    const float y = (DrawFloat() + 1.0f) * 5.0f;
    const float z = DrawFloat() * 15.0f + 5.0f;
    _camera._pos = flock->_center + vec3{x, y, z};
    // _fade keeps its value during the step that takes a cut; the next step works it out from the
    // new shot.
    return;
  }
  const float gap = next - now;
  const float since = now - CAMERA_CUTS[b].startTime;
  // The last second before the next cut takes precedence over the first second after this one. In
  // a shot from 10 to 20, the time 10.25 gives 0.25, 15 gives 1 and 19.5 gives 0.5.
  const float fade = gap < 1.0f ? gap : (since < 1.0f ? since : 1.0f);
  _fade = std::clamp(fade, 0.0f, 1.0f);  // a seek back before the cut's start reads as black
}

void Landscape::UpdateFlockWeights(float t) {
  const BoidsSettings& boids = _settings.boids;
  const float s = BlackboardFloat("landscape.sepScale");
  for (int32_t i = 0; i < _numFlocks; ++i) {
    // The flock's index is added to the time as a phase in radians, so the flocks' weights swell
    // and shrink at different moments.
    const float a = s * boids.separation_scale * std::sin(float(i) + t);
    const float b = s * boids.cohesion_scale * std::cos((float(i) + t) * 1.5f);
    const float d = a + boids.wander_scale + b + boids.alignment_scale + boids.follow_scale;
    // Only the clearance weight follows the time; path and spacing keep what SetupFlocks gave
    // them. With s = 0 and wander, alignment and follow scales of 1, 1 and 2 it is 2 / 4 = 0.5. A
    // sum of exactly zero leaves the old weight in place.
    if (d != 0.0f) _flocks[i]->SetWeight(_clearance.get(), boids.follow_scale / d);
  }
}

bool Landscape::FixedUpdate(const FixedUpdateState& state) {
  // The order matters: a cut places the camera by the centres as they are after this step, and the
  // camera then moves toward the flock the cut has chosen. delta is used as seconds directly,
  // while localTime is converted from ticks.
  StepFlocks(state.delta);
  TakeCameraCuts(TicksToSeconds(state.localTime));
  _camera.Update(state.delta);
  return true;
}

void Landscape::FillCameraBuffers(const UpdateState& state) {
  // Without a swap chain the size is given as zero and the camera values are still filled in.
  const SwapChainRecord* swapChain = g_Graphics != nullptr ? g_Graphics->DefaultSwapChain() : nullptr;
  const vec2 dim = swapChain != nullptr ? vec2{swapChain->viewport.Width, swapChain->viewport.Height} : vec2{0, 0};
  const Matrix viewProj = Transpose(Multiply(_camera._view, _camera._proj));

  _cbSky->dim = dim;
  _cbSky->cameraPos = _camera._pos;
  // A point ahead of the camera, not a direction.
  _cbSky->cameraLookAt = _camera._pos + _camera._dir;

  _cbTerrain.vertex->world = Matrix::Identity();
  _cbTerrain.vertex->viewProj = viewProj;
  _cbTerrain.vertex->cameraPos = _camera._pos;
  _cbTerrain.geometry->dim = dim;

  ParticlePixelBlock& pixel = _cbParticle.first.Data();
  pixel.nearPlane = _camera._nearPlane;
  pixel.farPlane = _camera._farPlane;
  pixel.nearTimesFar = _camera._nearPlane * _camera._farPlane;
  pixel.farMinusNear = _camera._farPlane - _camera._nearPlane;
  ParticleGeometryBlock& geometry = _cbParticle.second.Data();
  geometry.world = Matrix::Identity();
  geometry.viewProj = viewProj;
  geometry.cameraPos = _camera._pos;
  geometry.times = {TicksToSeconds(state.localTime), TicksToSeconds(state.globalTime), 0, 0};
}

bool Landscape::Update(const UpdateState& state) {
  // Normalized once, so that sky, terrain and sprites get the same sun direction.
  const vec3 sunDir = Normalize(BlackboardVec3("landscape.sunDir"));
  _cbSky->sunDir = sunDir;
  _cbTerrain.pixel->sunDir = sunDir;
  _cbParticle.first->sunDir = sunDir;

  _cbComposite->localTime = TicksToSeconds(state.localTime);
  _cbComposite->globalTime = TicksToSeconds(state.globalTime);

  // Takes effect from the next fixed step on, since Update itself moves no flock.
  UpdateFlockWeights(TicksToSeconds(state.localTime));
  FillCameraBuffers(state);
  return true;
}

void Landscape::RenderBoids(ObjectHandle scene, ObjectHandle depth, const Viewport& viewport) {
  DeviceContext* dc = _ctx->_context;
  const ObjectHandle vb = _boidsBundle.objects._vb;
  int32_t total = 0;
  // If the map fails, total stays 0 and the draw below is given no sprites.
  if (vec3* vertices = static_cast<vec3*>(_ctx->MapWriteDiscard(vb))) {
    for (int32_t i = 0; i < _numFlocks; ++i) {
      const Flock& flock = *_flocks[i];
      // SetupFlocks already makes the flocks fit together; this bound keeps the copy inside the
      // buffer by itself. With no boids the copy is skipped, since data() may then be null.
      const int32_t n = std::min(flock._count, MAX_BOID_VERTICES - total);
      if (n > 0) std::memcpy(vertices + total, flock._positions.data(), size_t(n) * sizeof(vec3));
      total += n;
    }
    _ctx->Unmap(vb);
  }
  _cbParticle.first.Set(_ctx, Pixel);
  _cbParticle.second.Set(_ctx, Geometry);
  _ctx->SetBundle(_boidsBundle);
  dc->RSSetViewports(1, &viewport);
  // The sprites read the depth buffer as a texture, so it can't be bound for writing at the same
  // time. Binding the scene alone means that the boids add nothing to the glow target.
  _ctx->SetRenderTargets(&scene, 1, ObjectHandle{});
  DrawPointSprites(_ctx, _boidTexture, depth, total);
}

// The chunks in view, generated or taken from the cache, into the terrain's buffers. A frame that
// finds no ground in view keeps the last frame's buffers, so this runs in every frame played,
// drawn or not.
void Landscape::StreamTerrain() {
  GpuTerrainTarget terrainTarget(_ctx, _landscapeLowerBundle.objects._vb, _landscapeUpperBundle.objects._vb,
                                 _particleBundle.objects._vb);
  // The target maps all three buffers or none, so one missing buffer rules out streaming
  // altogether.
  if (_landscapeLowerBundle.objects._vb && _landscapeUpperBundle.objects._vb && _particleBundle.objects._vb)
    _terrain.StreamChunks(_camera, terrainTarget);
}

void Landscape::RenderUnseen() {
  if (_ctx == nullptr || g_Graphics == nullptr || g_Graphics->DefaultSwapChain() == nullptr) return;
  StreamTerrain();
}

bool Landscape::Render() {
  if (_ctx == nullptr || g_Graphics == nullptr || g_Graphics->DefaultSwapChain() == nullptr) return true;
  DeviceContext* dc = _ctx->_context;
  FullscreenEffect* post = g_Graphics->PostProcess();
  const SwapChainRecord* swapChain = g_Graphics->DefaultSwapChain();
  const int32_t width = int32_t(swapChain->viewport.Width);
  const int32_t height = int32_t(swapChain->viewport.Height);
  const Format hdr = DXGI_FORMAT_R16G16B16A16_FLOAT;

  // The scene, and the light that glows (whose alpha is the terrain's coverage).
  const ObjectHandle scene =
      g_Graphics->CreateRenderTarget(uint32_t(width), uint32_t(height), hdr, RT_SHADER_RESOURCE);
  const ObjectHandle glow =
      g_Graphics->CreateRenderTarget(uint32_t(width), uint32_t(height), hdr, RT_SHADER_RESOURCE);
  // Created readable by shaders because both sprite passes take it as an input after the terrain
  // has written it.
  const ObjectHandle depth = g_Graphics->CreateDepthStencil(uint32_t(width), uint32_t(height), DS_SHADER_RESOURCE);

  _cbComposite->exposure = _settings.tonemap.exposure;
  _cbComposite->minWhite = _settings.tonemap.min_white;
  // Worked out by TakeCameraCuts in the fixed step: near 0 around a cut, 1 in the middle of a long
  // shot.
  _cbComposite->fade = _fade;
  _cbComposite->pad = 0.0f;

  const ObjectHandle targets[2] = {scene, glow};
  const float clear[4] = {0, 0, 0, 0};
  const float* clears[2] = {clear, clear};
  _ctx->SetRenderTargets(targets, 2, depth, clears);

  // Sky.
  _cbSky.Set(_ctx, Pixel);
  _ctx->SetGpuState(_skyBundle.state);
  _ctx->SetGpuObjects(_skyBundle.objects);
  dc->Draw(3, 0);

  // Terrain: both surfaces of every visible chunk.
  StreamTerrain();
  // The index and particle counts used below come from StreamTerrain, so it has to run before
  // these draws.
  _cbTerrain.vertex.Set(_ctx, Vertex);
  _cbTerrain.pixel.Set(_ctx, Pixel);
  _cbTerrain.geometry.Set(_ctx, Geometry);
  _ctx->SetGpuState(_landscapeLowerBundle.state);
  _ctx->SetGpuObjects(_landscapeLowerBundle.objects);
  if (_terrain._lowerIndexCount > 0) dc->DrawIndexed(uint32_t(_terrain._lowerIndexCount), 0, 0);
  // Alpha-blended over what is already there, so the lower surface has to be drawn first.
  _ctx->SetGpuState(_landscapeUpperBundle.state);
  _ctx->SetGpuObjects(_landscapeUpperBundle.objects);
  if (_terrain._upperIndexCount > 0) dc->DrawIndexed(uint32_t(_terrain._upperIndexCount), 0, 0);

  // Particles lying on the terrain, soft against the depth buffer.
  Viewport viewport;
  viewport.Width = float(width);
  viewport.Height = float(height);
  _cbParticle.first.Set(_ctx, Pixel);
  _cbParticle.second.Set(_ctx, Geometry);
  _ctx->SetBundle(_particleBundle);
  dc->RSSetViewports(1, &viewport);
  // Bound again without the depth buffer, which the sprites read instead. Unlike the boids, these
  // particles also go into the glow target.
  _ctx->SetRenderTargets(targets, 2, ObjectHandle{});
  DrawPointSprites(_ctx, _particleTexture, depth, _terrain._particleCount);

  RenderBoids(scene, depth, viewport);
  // Scene and glow are read from here on, so they must no longer be bound for drawing.
  dc->OMSetRenderTargets(0, nullptr, nullptr);

  // Both targets blurred, for the bloom.
  const uint32_t blurFlags = RT_SHADER_RESOURCE | RT_UNORDERED_ACCESS;
  const ObjectHandle sceneBlur =
      g_Graphics->CreateRenderTarget(uint32_t(width), uint32_t(height), hdr, blurFlags);
  const ObjectHandle glowBlur =
      g_Graphics->CreateRenderTarget(uint32_t(width), uint32_t(height), hdr, blurFlags);
  post->Blur(scene, sceneBlur, Size{width, height}, 10.0f, 2);
  post->Blur(glow, glowBlur, Size{width, height}, 10.0f, 2);

  // Lens flare at half size from the bright parts of the glow target.
  const Size half{width / 2, height / 2};
  const ObjectHandle flareSource =
      g_Graphics->CreateRenderTarget(uint32_t(half.width), uint32_t(half.height), hdr, RT_SHADER_RESOURCE);
  const ObjectHandle flare =
      g_Graphics->CreateRenderTarget(uint32_t(half.width), uint32_t(half.height), hdr, RT_SHADER_RESOURCE);
  const LensFlareSettings& lens = _settings.lens_flare;
  post->ApplyScaleBias(glow, flareSource, half, lens.scale_bias.scale, lens.scale_bias.bias);
  _cbLensFlare.Data() = {lens.dispersion, float(lens.num_ghosts), lens.halo_width, lens.strength};
  _cbLensFlare.Set(_ctx, Pixel);
  post->Execute(&flareSource, 1, flare, half, ObjectHandle{}, _lensFlareBundle.objects._ps, false);

  // Composite into the back buffer.
  _cbComposite.Set(_ctx, Pixel);
  // The order fixes the input slots in which the composite shader finds them.
  const ObjectHandle inputs[4] = {scene, sceneBlur, glowBlur, flare};
  post->Execute(inputs, 4, swapChain->renderTarget, Size{width, height}, swapChain->depthStencil,
                _compositeBundle.objects._ps, false);

  // Everything requested in this frame goes back here; the early return at the top comes before
  // anything is taken.
  g_Graphics->ReleaseRenderTarget(flare);
  g_Graphics->ReleaseRenderTarget(flareSource);
  g_Graphics->ReleaseRenderTarget(glowBlur);
  g_Graphics->ReleaseRenderTarget(sceneBlur);
  g_Graphics->ReleaseRenderTarget(glow);
  g_Graphics->ReleaseRenderTarget(scene);
  g_Graphics->ReleaseDepthStencil(depth);
  return true;
}

}  // namespace kelv
