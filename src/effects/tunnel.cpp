/*
 * Flies a camera along a random path and draws the tunnel that is built around it. Init lays out
 * the path and the ropes, creates the GPU objects and hands the settling of the ropes to worker
 * tasks, which FinishWarmUp waits for before the ropes are touched. FixedUpdate moves the camera,
 * Update moves the ropes and rebuilds the line and face lists in CPU memory, and Render copies
 * those lists into vertex buffers and composes the frame. Within Render, RenderLines must run
 * before RenderSprites, which reuses the rope buffer and vertex count it leaves behind.
 */
#include "effects/tunnel.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/init_sequence.hpp"
#include "core/scratch.hpp"
#include "effects/blackboard_reads.hpp"
#include "effects/point_sprites.hpp"
#include "graphics/fullscreen_effect.hpp"
#include "graphics/graphics.hpp"
#include "resources/resource_manager.hpp"

namespace kelv {

namespace {

constexpr float CLEAR[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr int32_t WARM_UP_UPDATES = 1000;  // ten simulated seconds for the ropes before the first frame
constexpr float WARM_UP_STEP = 0.01f;
constexpr float CAMERA_CIRCLE = 5.0f;      // radius the camera circles the path at

// The web and the ropes are both glowing line lists, each in a buffer of its own.
BundleOptions LinesOptions() {
  // One-one blending adds each line to what is already in the target, so overlapping lines
  // brighten and need no sorting. The buffer's 131072 vertices are twice MAX_TUNNEL_VERTICES, so a
  // full line web fits.
  return BundleOptions()
      .VertexShader("shaders/out/tunnel.lines", "VsTunnelLines")
      .GeometryShader("shaders/out/tunnel.lines", "GsTunnelLines")
      .PixelShader("shaders/out/tunnel.lines", "PsTunnelLines")
      .VertexFlags(VF_POS)
      .RasterizerDesc(rasterizeDescCullNone)
      .BlendDesc(blendDescBlendOneOne)
      .DepthStencilDesc(depthDescDepthWriteDisabled)
      .DynamicVb(128 * 1024, sizeof(vec3))
      .Topology(D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
}

}  // namespace

// Both lists are allocated once at their full size of 65536 vertices and refilled each frame, so
// rebuilding the mesh allocates no vertex storage of its own.
Tunnel::Tunnel(const std::string& instanceName, const std::string& configName, uint32_t id)
    : ConfiguredEffect(instanceName, configName, id),
      _lineVertices(std::make_unique<vec3[]>(MAX_TUNNEL_VERTICES)),
      _faceVertices(std::make_unique<vec3[]>(MAX_TUNNEL_VERTICES)) {}

void Tunnel::BuildPathAndSnakes(float radius) {
  // Warm-up tasks hold pointers into _snakes, so they must end before the vector is cleared.
  FinishWarmUp();
  // The walk and the ropes draw from one cursor: 20000 draws for the 10000 steps, then one per
  // rope for its wind angle. Changing the walk's length or this order therefore changes the ropes
  // too.
  BuildRandomWalk(_finePath, _coarsePath, _randomCursor);
  _snakes.clear();
  _snakes.reserve(TUNNEL_SNAKES);
  for (int32_t j = 0; j < TUNNEL_SNAKES; ++j) {
    // Snake 0 hangs above the first point (the spline clamps parameter -2 to it).
    const vec3 p = _finePath.Interpolate(float(10 * j - 2));
    // The anchor lies radius above the path and the rope hangs straight down from it. Rope 1 sits
    // at fine parameter 8 and rope 19 at 188, so with 50 units of z per fine point the last one
    // hangs near z = 9400.
    _snakes.emplace_back(vec3{p.x, p.y + radius, p.z}, vec3{0.0f, -1.0f, 0.0f}, _randomCursor);
  }
}

bool Tunnel::Init() {
  EnterScope();
  BuildPathAndSnakes(BlackboardFloat("tunnel.radius"));

  // Room for 131072 vertices, while BuildFaceStrips is capped at 65536, so the copy in Render
  // stays inside the buffer.
  INIT_HARD(_tunnelFaceBundle.Create(BundleOptions()
      .VertexShader("shaders/out/tunnel.facecolor", "VsFace")
      .GeometryShader("shaders/out/tunnel.facecolor", "GsFace")
      .PixelShader("shaders/out/tunnel.facecolor", "PsFace")
      .InputElement(CD3D11_INPUT_ELEMENT_DESC("POSITION", DXGI_FORMAT_R32G32B32_FLOAT))
      .RasterizerDesc(rasterizeDescCullNone)
      .DynamicVb(128 * 1024, sizeof(vec3))));

  INIT_HARD(_linesBundle.Create(LinesOptions()));
  INIT_HARD(_snakeBundle.Create(LinesOptions()));

  INIT_HARD(_compositeBundle.Create(BundleOptions()
      .VertexShader("shaders/out/common", "VsQuad")
      .PixelShader("shaders/out/tunnel.composite", "PsComposite")));

  INIT_SOFT(_particleBundle.Create(PointSpriteOptions(1024 * 1024)
      .VertexShader("shaders/out/tunnel.particle", "VsParticle")
      .GeometryShader("shaders/out/tunnel.particle", "GsParticle")
      .PixelShader("shaders/out/tunnel.particle", "PsParticle")
      .RasterizerDesc(rasterizeDescCullNone)));

  INIT_HARD(_cbLines.Create());
  INIT_HARD(_cbComposite.Create());
  INIT_HARD(_cbFace.Create());
  INIT_HARD(_cbParticle.Create());

  INIT_SOFT_ASSIGN(_particleTexture, RESOURCE_MANAGER.LoadTexture("gfx/particle_white.png"));

  StartWarmUp();
  return LeaveScope();
}

namespace {

// One task's input. The rope is borrowed from _snakes, which must neither move nor shrink while
// the task runs; the forces are a copy, so a worker has no need to read the blackboard.
struct SnakeWarmUp {
  Snake* snake;
  SnakeForces forces;
};

// The steps of one rope must run in sequence, because each update starts from the positions the
// one before left.
void WarmUpSnake(void* data) {
  const SnakeWarmUp& job = *static_cast<const SnakeWarmUp*>(data);
  for (int32_t i = 0; i < WARM_UP_UPDATES; ++i) job.snake->Update(WARM_UP_STEP, job.forces);
}

}  // namespace

// Waits before the members are destroyed, since a running task would otherwise write into freed
// ropes.
Tunnel::~Tunnel() { FinishWarmUp(); }

// The ropes never touch each other, so each can take all its steps on its own.
void Tunnel::StartWarmUp() {
  const SnakeForces forces = SnakeForces::FromBlackboard();
  for (Snake& snake : _snakes) {
    SnakeWarmUp job = {&snake, forces};
    // Without a scheduler the rope settles right here. _warmUp then stays empty, so FinishWarmUp
    // returns before it would use the null scheduler.
    if (g_Scheduler == nullptr) {
      WarmUpSnake(&job);
      continue;
    }
    Task* task = g_Scheduler->AllocTask();
    // The job is copied into the task's own storage, because the local one ends with this loop
    // pass, possibly before a worker starts.
    task->function = &WarmUpSnake;
    *TaskData<SnakeWarmUp>(task) = job;
    _warmUp.push_back(g_Scheduler->AddTask(task));
  }
}

void Tunnel::FinishWarmUp() {
  if (_warmUp.empty()) return;
  g_Scheduler->Wait(_warmUp.data(), uint32_t(_warmUp.size()));
  // Dropping the handles turns later calls into a plain return, which is why callers can wait as
  // often as they like.
  _warmUp.clear();
}

void Tunnel::BuildTunnelMesh() {
  const float radius = BlackboardFloat("tunnel.radius");
  // At most 163 segments: 100 rings of 163 make 16300 vertices, within the 16384 allocated below.
  // A setting of 200 is cut to 163.
  const int32_t segments = ClampSegments(BlackboardInt("tunnel.segments"));

  vec3* rings = ScratchAllocArray<vec3>(MAX_RING_VERTICES);
  int32_t* rows = ScratchAllocArray<int32_t>(size_t(MAX_RING_VERTICES) * CANDIDATE_ROW);
  // With no scratch memory the frame goes without panels and web: zero counts make Render skip
  // both draws.
  if (rings == nullptr || rows == nullptr) {
    _lineCount = 0;
    _faceCount = 0;
    return;
  }

  // A camera at z = 1234 gives base 24 (1234 / 50 = 24.68), so the 100 rings stand around fine
  // points 22 to 121. Rings and strips must get the same base, or the panels would not match their
  // rings.
  const float base = RingBase(_freeflyCamera._pos.z);
  const int32_t count = BuildRings(_finePath, base, segments, radius, rings, rows);

  FaceStripParams strips;
  strips.ofsScale = BlackboardFloat("tunnel.ofsScale");
  strips.lenScale = BlackboardFloat("tunnel.lenScale");
  strips.rScale = BlackboardFloat("tunnel.rScale");
  strips.rProb = BlackboardFloat("tunnel.rProb");
  _faceCount = BuildFaceStrips(_finePath, base, segments, rings, strips, _faceVertices.get(), MAX_TUNNEL_VERTICES);

  // A row holds at most eight candidates, so every one is considered with num_neighbours 10.
  _lineCount = _lineBuilder.Build(_lineVertices.get(), MAX_TUNNEL_VERTICES, rings, count, rows, CANDIDATE_ROW,
                                  _settings.plexus);
}

bool Tunnel::Update(const UpdateState& state) {
  // The ropes move with the frame time, not with the fixed step.
  const float dt = TicksToSeconds(state.delta);
  const SnakeForces forces = SnakeForces::FromBlackboard();
  // The first frame may arrive while workers are still stepping the ropes; updating one from two
  // threads would be a data race.
  FinishWarmUp();
  for (Snake& snake : _snakes) snake.Update(dt, forces);

  _lineCount = 0;
  _faceCount = 0;
  _cbComposite->localTime = TicksToSeconds(state.localTime);
  _cbComposite->globalTime = TicksToSeconds(state.globalTime);

  BuildTunnelMesh();

  const Camera& camera = _freeflyCamera;
  const Matrix view = Transpose(camera._view);
  // View comes before projection, as for row vectors, and the product is transposed for HLSL's
  // default column-major packing.
  const Matrix viewProj = Transpose(Multiply(camera._view, camera._proj));

  LineGeometryBlock& lines = _cbLines.second.Data();
  lines.world = Matrix::Identity();
  lines.view = view;
  lines.viewProj = viewProj;
  lines.cameraPos = camera._pos;

  _cbFace.first->view = view;
  _cbFace.first->viewProj = viewProj;
  _cbFace.second->cameraPos = camera._pos;

  ParticlePixelBlock& particlePixel = _cbParticle.first.Data();
  particlePixel.nearPlane = camera._nearPlane;
  particlePixel.farPlane = camera._farPlane;
  particlePixel.nearTimesFar = camera._nearPlane * camera._farPlane;
  particlePixel.farMinusNear = camera._farPlane - camera._nearPlane;
  ParticleGeometryBlock& particleGeometry = _cbParticle.second.Data();
  particleGeometry.world = Matrix::Identity();
  particleGeometry.viewProj = viewProj;
  particleGeometry.cameraPos = camera._pos;
  return true;
}

bool Tunnel::FixedUpdate(const FixedUpdateState& state) {
  const float t = TicksToSeconds(state.localTime);
  _distance += BlackboardFloat("tunnel.speed", t) * state.delta;
  // One unit of distance is a tenth of a coarse segment, which is one fine step or 50 units of z.
  // Distance 30 gives parameter 3, the same spot as fine point 31, at z = 1550.
  const vec3 p = _coarsePath.Interpolate(_distance * 0.1f);
  float s, c;
  ScalarSinCos(t, &s, &c);
  // At t = 0 the camera is 5 above the path, a quarter turn later 5 to the +x side, and it is
  // round again after about 6.28 seconds. z is left on the path.
  _freeflyCamera._pos = {p.x + CAMERA_CIRCLE * s, p.y + CAMERA_CIRCLE * c, p.z};
  _freeflyCamera.Update(state.delta);
  return true;
}

void Tunnel::RenderLines(ObjectHandle target, int32_t width, int32_t height) {
  // With the swap chain's depth buffer here instead of the panels' one, panels do not hide the
  // lines.
  _ctx->SetRenderTarget(target, g_Graphics->DefaultSwapChain()->depthStencil, CLEAR);
  _cbLines.second->dim = {float(width), float(height)};

  // The line web.
  if (vec3* vertices = static_cast<vec3*>(_ctx->MapWriteDiscard(_linesBundle.objects._vb))) {
    std::memcpy(vertices, _lineVertices.get(), size_t(_lineCount) * sizeof(vec3));
    _ctx->Unmap(_linesBundle.objects._vb);
  }
  _cbLines.first->params = BlackboardVec3("tunnel.lineParams");
  _cbLines.first->one = 1.0f;
  _cbLines.first.Set(_ctx, Pixel, 0);
  _cbLines.first.Set(_ctx, Geometry, 1);  // the strip width is needed where the strips are made
  _cbLines.second.Set(_ctx, Geometry, 0);
  _ctx->SetGpuState(_linesBundle.state);
  _ctx->SetGpuObjects(_linesBundle.objects);
  if (_lineCount > 0) _ctx->_context->Draw(uint32_t(_lineCount), 0);

  // The ropes, one after the other in one buffer.
  _snakeVertexCount = 0;
  // The workers write the positions that WriteLines reads, so a Render that comes before the first
  // Update has to wait as well.
  FinishWarmUp();
  if (vec3* vertices = static_cast<vec3*>(_ctx->MapWriteDiscard(_snakeBundle.objects._vb))) {
    // Each rope is written right behind the previous one, and the running total is both offset and
    // draw count. If the map fails it stays 0, and neither the rope lines nor their sprites have
    // vertices to draw. All ropes together must fit the buffer's 131072 vertices.
    for (const Snake& snake : _snakes) _snakeVertexCount += snake.WriteLines(vertices + _snakeVertexCount);
    _ctx->Unmap(_snakeBundle.objects._vb);
  }
  // The ropes share the web's constant block, so their parameters go in after the web's draw and
  // the block is set again for both stages.
  _cbLines.first->params = BlackboardVec3("tunnel.snakeLineParams");
  _cbLines.first.Set(_ctx, Pixel, 0);
  _cbLines.first.Set(_ctx, Geometry, 1);
  _cbLines.second.Set(_ctx, Geometry, 0);
  _ctx->SetGpuState(_snakeBundle.state);
  _ctx->SetGpuObjects(_snakeBundle.objects);
  if (_snakeVertexCount > 0) _ctx->_context->Draw(uint32_t(_snakeVertexCount), 0);
}

void Tunnel::RenderSprites(ObjectHandle target, ObjectHandle depth) {
  // Without the sprite shaders or the sprite picture there is nothing to draw them with.
  if (!_particleTexture || !_particleBundle.objects._vs) return;
  DeviceContext* dc = _ctx->_context;

  // Every rope vertex becomes a sprite, read straight from the rope line buffer.
  _cbParticle.second->size = BlackboardFloat("tunnel.snakeParticleSize");
  _cbParticle.first->colour = BlackboardVec4("tunnel.snakeParticleColor");
  _cbParticle.first.Set(_ctx, Pixel, 0);
  _cbParticle.second.Set(_ctx, Geometry, 0);
  _ctx->SetBundle(_particleBundle);
  Buffer* snakeBuffer = g_Graphics->GetBuffer(_snakeBundle.objects._vb);
  const uint32_t stride = sizeof(vec3);
  const uint32_t offset = 0;
  // Bound after SetBundle so that slot 0 ends up on the rope buffer, not on the sprite bundle's
  // own.
  dc->IASetVertexBuffers(0, 1, &snakeBuffer, &stride, &offset);
  // No clear colour is passed, as the target already holds the panels. Depth is not bound either:
  // the sprites sample it, and Direct3D 11 does not allow a texture to be read while it is bound
  // for depth writes.
  _ctx->SetRenderTarget(target, ObjectHandle{});
  DrawPointSprites(_ctx, _particleTexture, depth, _snakeVertexCount);
  dc->OMSetRenderTargets(0, nullptr, nullptr);

  // The trail along the centre line: the first point three times, then fine points 1 .. 997.
  if (vec3* vertices = static_cast<vec3*>(_ctx->MapWriteDiscard(_particleBundle.objects._vb))) {
    for (int32_t k = 0; k < CENTRE_LINE_SPRITES; ++k) vertices[k] = _finePath.Interpolate(float(k - 2));
    _ctx->Unmap(_particleBundle.objects._vb);
  }
  _cbParticle.second->size = BlackboardFloat("tunnel.cloudParticleSize");
  _cbParticle.first->colour = BlackboardVec4("tunnel.cloudParticleColor");
  _cbParticle.first.Set(_ctx, Pixel, 0);
  _cbParticle.second.Set(_ctx, Geometry, 0);
  _ctx->SetBundle(_particleBundle);
  _ctx->SetRenderTarget(target, ObjectHandle{});
  DrawPointSprites(_ctx, _particleTexture, depth, CENTRE_LINE_SPRITES);
}

bool Tunnel::Render() {
  // Without a device the frame counts as done, not as failed.
  if (_ctx == nullptr || g_Graphics == nullptr) return true;
  SwapChainRecord* swapChain = g_Graphics->DefaultSwapChain();
  const int32_t width = int32_t(swapChain->viewport.Width);
  const int32_t height = int32_t(swapChain->viewport.Height);
  const uint32_t w = uint32_t(width), h = uint32_t(height);

  _ctx->SetSwapChain(g_Graphics->DefaultSwapChainHandle(), CLEAR);

  // The solid scene: panels with depth, into A.
  const ObjectHandle scene = g_Graphics->CreateRenderTarget(w, h, DXGI_FORMAT_R11G11B10_FLOAT, RT_SHADER_RESOURCE);
  const ObjectHandle depth = g_Graphics->CreateDepthStencil(w, h, DS_SHADER_RESOURCE);
  _ctx->SetRenderTarget(scene, depth, CLEAR);
  if (vec3* vertices = static_cast<vec3*>(_ctx->MapWriteDiscard(_tunnelFaceBundle.objects._vb))) {
    std::memcpy(vertices, _faceVertices.get(), size_t(_faceCount) * sizeof(vec3));
    _ctx->Unmap(_tunnelFaceBundle.objects._vb);
  }
  _cbFace.first.Set(_ctx, Vertex, 0);
  _cbFace.second.Set(_ctx, Pixel, 0);
  _ctx->SetGpuState(_tunnelFaceBundle.state);
  _ctx->SetGpuObjects(_tunnelFaceBundle.objects);
  if (_faceCount > 0) _ctx->_context->Draw(uint32_t(_faceCount), 0);

  // The lines into B, tested against a cleared depth buffer so the panels' depth stays intact for
  // the soft sprites.
  const ObjectHandle lines = g_Graphics->CreateRenderTarget(w, h, DXGI_FORMAT_R11G11B10_FLOAT, RT_SHADER_RESOURCE);
  RenderLines(lines, width, height);

  // Sprites over the solid scene, softened against the panels' depth.
  RenderSprites(scene, depth);

  const ObjectHandle glow = g_Graphics->CreateRenderTarget(w, h, DXGI_FORMAT_R11G11B10_FLOAT,
                                                           RT_SHADER_RESOURCE | RT_UNORDERED_ACCESS);
  // The blur reads the scene after the sprites are in it, so panels and sprites glow while the
  // lines, in their own target, do not.
  g_Graphics->PostProcess()->Blur(scene, glow, Size{width, height}, 10.0f, 2);

  _cbComposite->exposure = _settings.tonemap.exposure;
  _cbComposite->minWhite = _settings.tonemap.min_white;
  _cbComposite.Set(_ctx, Pixel, 0);
  // The order must match the inputs the composite shader expects.
  const ObjectHandle inputs[3] = {scene, lines, glow};
  g_Graphics->PostProcess()->Execute(inputs, 3, swapChain->renderTarget, Size{width, height}, swapChain->depthStencil,
                                     _compositeBundle.objects._ps, false);

  g_Graphics->ReleaseRenderTarget(glow);
  g_Graphics->ReleaseRenderTarget(lines);
  g_Graphics->ReleaseRenderTarget(scene);
  g_Graphics->ReleaseDepthStencil(depth);
  return true;
}

}  // namespace kelv
