/*
 * Runs the credits scene: a wave of particles simulated on the CPU, drawn under two text pictures
 * with a glow. Init creates the GPU objects and warms the wave up; after that Update moves the
 * particles and writes their vertices, and Render uploads those vertices, draws the layers and
 * composites them. Resetting and stepping both go through MoveParticles, which gathers finished
 * slots in a shared list and hands them to Respawn. Respawn sets the particle count and resizes
 * the arrays, so a reference into them must not be kept across a call to it.
 */
#include "effects/credits.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/init_sequence.hpp"
#include "core/log.hpp"
#include "effects/blackboard_reads.hpp"
#include "graphics/fullscreen_effect.hpp"
#include "graphics/graphics.hpp"
#include "graphics/graphics_context.hpp"
#include "resources/resource_manager.hpp"
#include "support/random.hpp"

namespace kelv {

namespace {

// Together with the step below this simulates 50 seconds. A particle with speed 20 and a waveWidth
// of 100 crosses in 10 seconds, so it would go round about five times.
constexpr int32_t WARM_UP_STEPS = 1000;
constexpr float WARM_UP_STEP = 0.05f;
// The three colour components are equal on purpose of the composite: only the first is passed on
// as clearLevel and has to stand for all of them.
constexpr float CLEAR_COLOR[4] = {0.01f, 0.01f, 0.01f, 0.0f};
constexpr float MIN_PERIOD = 0.001f;  // seconds; stands in for a period of exactly zero

// Reads the wanted count and limits it to 0..MAX_PARTICLES: 20000 becomes 16384 and -5 becomes 0.
int32_t BlackboardCount() {
  // A negative count means no particles; more than the particle buffer holds are never drawn, so
  // they are not made either.
  const int32_t wanted = BlackboardInt("credits.numParticles");
  const int32_t count = std::clamp(wanted, 0, MAX_PARTICLES);
  static bool warned = false;
  // The flag is set only when the count was really changed, because the exchange is not evaluated
  // otherwise. Respawn calls this whenever particles die, so without the flag the log would fill
  // up.
  if (count != wanted && !std::exchange(warned, true)) {
    LOG_WARN << "credits.numParticles is " << wanted << "; " << count << " particles are used";
  }
  return count;
}

}  // namespace

// Y grows downward here, so the top is pos - size. For left 1, size 2, pos 5 and aspect 3 the
// corners are (1, 3) and (7, 5).
TextRect CreditsTextRect(float left, float size, float pos, float aspect) {
  return {{left, pos - size}, {left + size * aspect, pos}};
}

bool Credits::Init() {
  EnterScope();

  ApplyCameraSettings(_settings.camera);

  // A wireframe state and plain shaders for a cloth that is made here but not drawn.
  gpu::RasterizerDesc rasterDesc;
  rasterDesc.FillMode = D3D11_FILL_WIREFRAME;
  rasterDesc.CullMode = D3D11_CULL_NONE;
  INIT_SOFT(_clothState.Create(nullptr, nullptr, &rasterDesc));
  INIT_SOFT(_clothGpuObjects.LoadVertexShader("shaders/out/basic", "VsPos", VF_POS));
  INIT_SOFT(_clothGpuObjects.LoadPixelShader("shaders/out/basic", "PsPos"));

  INIT_SOFT(_compositeBundle.Create(BundleOptions()
      .VertexShader("shaders/out/common", "VsQuad")
      .PixelShader("shaders/out/credits.composite", "PsComposite")));
  // The capacity must stay the same MAX_PARTICLES that DrawCount clamps to, since Render copies
  // that many vertices without another check.
  INIT_SOFT(_particleBundle.Create(TitleSpriteOptions(MAX_PARTICLES)
      .VertexShader("shaders/out/credits.particle", "VsParticle")
      .GeometryShader("shaders/out/credits.particle", "GsParticle")
      .PixelShader("shaders/out/credits.particle", "PsParticle")));
  INIT_SOFT(_textBundle.Create(BundleOptions()
      .PixelShader("shaders/out/intro.text", "PsIntroTextDistort")));
  INIT_SOFT_ASSIGN(_csBlurY, g_Graphics->LoadComputeShaderFromFile("shaders/out/credits.blur", "BoxBlurY"));
  INIT_SOFT_ASSIGN(_particleTexture, RESOURCE_MANAGER.LoadTexture(_settings.particle_texture.c_str()));
  INIT_SOFT_ASSIGN(_texts[0].texture,
                   RESOURCE_MANAGER.LoadTexture("gfx/credits_1.png", false, &_texts[0].info));
  INIT_SOFT_ASSIGN(_texts[1].texture,
                   RESOURCE_MANAGER.LoadTexture("gfx/credits_2.png", false, &_texts[1].info));
  INIT_SOFT(_cbText.Create());
  INIT_SOFT(_cbComposite.Create());
  INIT_SOFT(_cbParticle.Create());

  // Needs the settings of the blackboard but none of the GPU objects above; it fills the CPU
  // arrays that the first Render copies from.
  ResetParticles();
  return LeaveScope();
}

bool Credits::Update(const UpdateState& state) {
  // Only the times and padding are set here. Render fills in the tone-mapping values just before
  // it uploads the buffer.
  _cbComposite._data.localTime = TicksToSeconds(state.localTime);
  _cbComposite._data.globalTime = TicksToSeconds(state.globalTime);
  _cbComposite._data.pad1[0] = 0.0f;
  _cbComposite._data.pad1[1] = 0.0f;
  _cbParticle._data.world = Matrix::Identity();
  _cbParticle._data.viewProj = Transpose(Multiply(_freeflyCamera._view, _freeflyCamera._proj));
  StepParticles(TicksToSeconds(state.delta));
  return true;
}

bool Credits::Render() {
  SwapChainRecord* swapChain = g_Graphics->DefaultSwapChain();
  // Without a context or a swap chain the frame is skipped, and that does not count as a failure.
  if (_ctx == nullptr || swapChain == nullptr) return true;
  DeviceContext* dc = _ctx->_context;
  FullscreenEffect* post = g_Graphics->PostProcess();
  const int32_t w = int32_t(swapChain->viewport.Width);
  const int32_t h = int32_t(swapChain->viewport.Height);
  const Size size{w, h};
  const ObjectHandle depth = swapChain->depthStencil;

  // Particle layer.
  const ObjectHandle particles =
      g_Graphics->CreateRenderTarget(uint32_t(w), uint32_t(h), DXGI_FORMAT_R11G11B10_FLOAT, RT_SHADER_RESOURCE);
  _ctx->SetRenderTarget(particles, depth, CLEAR_COLOR);
  const int32_t drawCount = DrawCount();
  const ObjectHandle vb = _particleBundle.objects._vb;
  bool uploaded = false;
  if (vb) {
    // Discarding gives up the buffer's old contents, so all vertices to be drawn are copied again
    // on each frame. If the map fails, `uploaded` stays false and the draw is skipped, while the
    // other layers still go ahead.
    if (void* vertices = _ctx->MapWriteDiscard(vb)) {
      if (drawCount > 0) std::memcpy(vertices, _particleVerts.data(), size_t(drawCount) * sizeof(vec4));
      _ctx->Unmap(vb);
      uploaded = true;
    }
  }
  _cbParticle.Set(_ctx, Geometry, 0);
  _ctx->SetBundle(_particleBundle);
  _ctx->SetShaderResource(_particleTexture, Pixel);
  if (uploaded && drawCount > 0) dc->Draw(uint32_t(drawCount), 0);

  // Text layer.
  const ObjectHandle text =
      g_Graphics->CreateRenderTarget(uint32_t(w), uint32_t(h), DXGI_FORMAT_R11G11B10_FLOAT, RT_SHADER_RESOURCE);
  _ctx->SetRenderTarget(text, depth, CLEAR_COLOR);
  const float left = BlackboardFloat("credits.textLeft");
  const float textSize = BlackboardFloat("credits.textSize");
  const float pos[2] = {BlackboardFloat("credits.textPos0"), BlackboardFloat("credits.textPos1")};
  for (int k = 0; k < 2; ++k) {
    const gpu::ImageInfo& info = _texts[k].info;
    const TextRect rect = CreditsTextRect(left, textSize, pos[k], ImageAspect(info.Width, info.Height));
    post->RenderTexture(_texts[k].texture, rect.topLeft, rect.bottomRight, 1.0f);
  }

  // Vertical glow of the particles.
  const ObjectHandle glow = g_Graphics->CreateRenderTarget(uint32_t(w), uint32_t(h), DXGI_FORMAT_R11G11B10_FLOAT,
                                                           RT_SHADER_RESOURCE | RT_UNORDERED_ACCESS);
  // Direct3D 11 does not allow a resource to be bound as an output and read by a shader at once,
  // so the output stage is emptied before the blur runs.
  dc->OMSetRenderTargets(0, nullptr, nullptr);
  post->BlurY(particles, glow, size, _csBlurY, _settings.blur_amount);

  // Composite: sharp particles, their glow and the text, tone-mapped into the back buffer.
  _cbComposite._data.exposure = _settings.tonemap.exposure;
  _cbComposite._data.minWhite = _settings.tonemap.min_white;
  _cbComposite._data.clearLevel = CLEAR_COLOR[0];  // the shader takes it off the text layer
  _cbComposite._data.pad0 = 0.0f;
  _cbComposite.Set(_ctx, Pixel, 0);
  const ObjectHandle inputs[3] = {particles, glow, text};
  post->Execute(inputs, 3, swapChain->renderTarget, size, depth, _compositeBundle.objects._ps, false);

  // The composite reads all three layers, so they can be given back only after it.
  g_Graphics->ReleaseRenderTarget(glow);
  g_Graphics->ReleaseRenderTarget(text);
  g_Graphics->ReleaseRenderTarget(particles);
  return true;
}

// Takes the smallest of the count, the vertices that exist and the buffer's capacity, so the copy
// in Render can overrun neither its source nor its destination.
int32_t Credits::DrawCount() const {
  return std::clamp(std::min(_numParticles, int32_t(_particleVerts.size())), 0, MAX_PARTICLES);
}

// Lists each slot from 0 to n - 1 as dead so that Respawn fills them all, then runs the warm-up
// through the same code as a normal step, including respawning.
void Credits::ResetParticles() {
  const int32_t n = BlackboardCount();
  _dead.resize(size_t(n));
  for (int32_t i = 0; i < n; ++i) _dead[size_t(i)] = i;
  Respawn(_dead.data(), n);
  // Each step's vertices replace the last's, so only the final step places them.
  for (int32_t i = 0; i < WARM_UP_STEPS; ++i) MoveParticles(WARM_UP_STEP, i == WARM_UP_STEPS - 1);
}

void Credits::StepParticles(float dt) { MoveParticles(dt, true); }

void Credits::MoveParticles(float dt, bool placeVertices) {
  // ResetParticles calls back into this method, so the recursion ends only if IsDirty no longer
  // reports the same reload to this effect when asked again.
  if (g_Blackboard != nullptr && g_Blackboard->IsDirty(this)) ResetParticles();

  const float waveWidth = BlackboardFloat("credits.waveWidth");
  // Has to come after the possible reset, which uses the same list for its own slots.
  _dead.clear();
  const int32_t n = std::min(_numParticles, int32_t(_particles.size()));
  for (int32_t i = 0; i < n; ++i) {
    CreditsParticle& p = _particles[size_t(i)];
    p.pos += dt * p.speed;
    p.angle += dt * p.angleSpeed;
    p.fade += dt * p.fadeSpeed;
    // The vertex is written before the check for the end of the wave. A particle that dies in this
    // step therefore shows its last position until the next step places the new one.
    if (placeVertices) _particleVerts[size_t(i)] = {p.pos, std::sin(p.angle) * p.height, 0.0f, std::cos(p.fade)};
    // Written this way round so that a position that is not a number dies too.
    if (!(waveWidth >= p.pos)) _dead.push_back(i);
  }
  if (!_dead.empty()) Respawn(_dead.data(), int32_t(_dead.size()));
}

void Credits::Respawn(const int32_t* indices, int32_t count) {
  const int32_t n = BlackboardCount();
  _numParticles = n;
  // Both arrays are resized together, so one index is valid in both.
  if (size_t(n) != _particleVerts.size()) {
    _particleVerts.resize(size_t(n));
    _particles.resize(size_t(n));
  }

  const float speed = BlackboardFloat("credits.particleSpeed");
  const float speedVar = BlackboardFloat("credits.particleSpeedVar");
  const float angleSpeed = BlackboardFloat("credits.particleAngleSpeed");
  const float angleSpeedVar = BlackboardFloat("credits.particleAngleSpeedVar");
  const float fadeSpeed = BlackboardFloat("credits.particleFadeSpeed");
  const float fadeSpeedVar = BlackboardFloat("credits.particleFadeSpeedVar");
  const float angleVar = BlackboardFloat("credits.angleVar");
  const float height = BlackboardFloat("credits.particleHeight");
  const float heightVar = BlackboardFloat("credits.particleHeightVar");
  const float waveWidth = BlackboardFloat("credits.waveWidth");

  // Five draws are made per particle, and the cursor carries on from the last call, so successive
  // spawns differ.
  const auto& table = Random().spread25;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t index = indices[k];
    if (index < 0 || index >= n) continue;  // a slot the new count no longer has
    const float r1 = DrawRandom(table, _randomCursor);
    const float r2 = DrawRandom(table, _randomCursor);
    const float r3 = DrawRandom(table, _randomCursor);
    const float r4 = DrawRandom(table, _randomCursor);
    const float r5 = DrawRandom(table, _randomCursor);
    // `period` is the time of one oscillation; zero would divide by zero.
    float period = angleSpeedVar * r1 + angleSpeed;
    if (period == 0.0f) period = MIN_PERIOD;
    CreditsParticle& p = _particles[size_t(index)];
    p.speed = speedVar * r2 + speed;
    p.pos = -waveWidth;
    p.height = heightVar * r3 + height;
    // The added full turn leaves the sine unchanged; angleVar alone spreads the starting phases.
    p.angle = angleVar * r4 + TWO_PI;
    p.angleSpeed = TWO_PI / period;
    // The brightness is the cosine of this phase, so each particle starts at its full value of 1.
    p.fade = 0.0f;
    p.fadeSpeed = fadeSpeedVar * r5 + fadeSpeed;
  }
}

}  // namespace kelv
