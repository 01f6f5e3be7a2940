/*
 * Turns rings of particles on scheduler tasks, streams their vertices into one slice of a
 * three-slice dynamic buffer and composes them with three title images into the back buffer. Init
 * builds the rings already warmed up; Update then turns them, waits, picks the slice and copies
 * the rings into it one after another. Render draws that same slice and only then moves g_vbFrame
 * on, while RenderUnseen moves it on for a frame that isn't drawn, so Update has to run before
 * either of them. The slice index and the random cursor are process-wide.
 */
#include "effects/intro.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/init_sequence.hpp"
#include "core/scratch.hpp"
#include "effects/blackboard_reads.hpp"
#include "graphics/fullscreen_effect.hpp"
#include "graphics/graphics.hpp"
#include "graphics/graphics_context.hpp"
#include "resources/resource_manager.hpp"
#include "support/random.hpp"
#include "support/scheduler.hpp"

namespace kelv {

// Survives from one ring to the next, so each ring goes on in the random table where the previous
// one stopped instead of starting from the same angles.
int32_t g_radialEmitterCursor = 0;
int32_t g_vbFrame = 0;

namespace {

constexpr int32_t WARM_UP_STEPS = 1000;
constexpr float WARM_UP_STEP = 0.05f;
constexpr float CLEAR_BLACK[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// Runs Work on every record, one scheduler task each, and waits for them in the order queued.
// The records live in the frame's scratch memory; without a scheduler or scratch room the work
// runs here on the calling thread.
template <typename Record, void (*Work)(Record&)>
void TaskEntry(void* data) {
  // The task's data holds a pointer to the record, not the record itself, hence the two levels of
  // indirection.
  Work(**static_cast<Record**>(data));
}

template <typename Record, void (*Work)(Record&)>
void RunPerRecord(const Record* source, int32_t count) {
  // A negative count asks for zero records here and runs none of the loops below.
  Record* records = ScratchAllocArray<Record>(size_t(std::max(count, 0)));
  if (g_Scheduler == nullptr || records == nullptr) {
    for (int32_t i = 0; i < count; ++i) {
      // Work takes a mutable record, so it gets a copy and the caller's array stays as it was.
      Record record = source[i];
      Work(record);
    }
    return;
  }
  TaskHandle handles[MAX_INTRO_RINGS];
  // handles has MAX_INTRO_RINGS slots, so this path takes no more than 24 records; both callers
  // clamp to the same number beforehand.
  count = std::min(count, MAX_INTRO_RINGS);
  for (int32_t i = 0; i < count; ++i) {
    // The task keeps just the address of this copy, so the copy has to stay valid until its task
    // is done.
    records[i] = source[i];
    Task* task = g_Scheduler->AllocTask();
    task->function = &TaskEntry<Record, Work>;
    *TaskData<Record*>(task) = &records[i];
    handles[i] = g_Scheduler->AddTask(task);
  }
  // Calling RunOne lets this thread take on work while it waits. Returning earlier would let
  // Update read positions still being written, or unmap a buffer still being filled.
  for (int32_t i = 0; i < count; ++i) {
    while (!g_Scheduler->IsDone(handles[i])) g_Scheduler->RunOne();
  }
}

// Each task gets a different ring and so its own vectors. Turn reaches the shared random cursor
// only through Spawn, which a full ring doesn't call, and Create leaves its ring full.
struct RingStep {
  RadialEmitter* ring;
  float dt;
};
void StepRing(RingStep& step) { step.ring->Update(step.dt); }

struct RingCopy {
  const RadialEmitter* ring;
  vec4* destination;
  int32_t count;
};
void CopyRing(RingCopy& copy) {
  // An empty ring's data() may be null, which memcpy must not be given even for zero bytes.
  if (copy.count > 0) std::memcpy(copy.destination, copy.ring->positions.data(), size_t(copy.count) * sizeof(vec4));
}

}  // namespace

// --- rings ---------------------------------------------------------------------------------------

void RadialEmitter::Create(float ringRadius, int32_t slots) {
  radius = ringRadius;
  // Clamped before it becomes a size_t, where a negative number would turn into a huge allocation.
  maxParticles = std::max(slots, 0);
  positions.assign(size_t(maxParticles), vec4{0, 0, 0, 0});
  angles.assign(size_t(maxParticles), 0.0f);
  speeds.assign(size_t(maxParticles), 0.0f);
  count = 0;
  for (int32_t i = 0; i < maxParticles; ++i) Spawn(i);
  // The first step finds the ring empty and spawns every slot again; the rest spread the
  // particles round the ring so it is already turning when first seen.
  // Each step's positions replace the last's, so only the final step places the particles.
  for (int32_t i = 0; i < WARM_UP_STEPS; ++i) Turn(WARM_UP_STEP);
  // The warm-up covers 50 seconds: a particle starting at 0.1 turns by 0.025 * 50 = 1.25 radians,
  // one starting at 1.0 by 12.5, nearly two full turns. That spreads the narrow range of starting
  // angles round the ring.
  PlaceParticles();
}

// The angle also sets the speed, so particles that start further round turn faster and drift
// apart. A table value of 0.5 gives the angle 0.55 and 0.1375 radians per second.
void RadialEmitter::Spawn(int32_t index) {
  // Seven entries per spawn; the seventh is used.
  const float v = Random().uniform[(g_radialEmitterCursor + 6) % RANDOM_TABLE_SIZE];
  // Kept inside the table; the read above wraps separately because cursor + 6 can pass the end.
  g_radialEmitterCursor = (g_radialEmitterCursor + 7) % RANDOM_TABLE_SIZE;
  const float a = v * 0.9f + 0.1f;
  positions[size_t(index)] = {std::sin(a) * radius, 0.0f, std::cos(a) * radius, 1.0f};
  angles[size_t(index)] = a;
  speeds[size_t(index)] = a * 0.25f;
}

void RadialEmitter::Update(float dt) {
  Turn(dt);
  PlaceParticles();
}

// For particles already alive only the angles change and the positions go stale, which spares
// Create the sines of a thousand steps. PlaceParticles has to follow before the positions are
// copied.
void RadialEmitter::Turn(float dt) {
  if (count < maxParticles) {
    // count is both the first empty slot and part of the bound, so it is raised only after the
    // loop. With 3 of 5 alive, slots 3 and 4 are filled.
    for (int32_t j = 0; j < maxParticles - count; ++j) Spawn(count + j);
    count = maxParticles;
  }
  // Wrapping at two pi keeps the angle small, so a long run loses no float precision. An angle of
  // 6.2 turned by 0.2 is stored as about 0.117.
  for (int32_t i = 0; i < count; ++i) angles[size_t(i)] = std::fmod(dt * speeds[size_t(i)] + angles[size_t(i)], TWO_PI);
}

void RadialEmitter::PlaceParticles() {
  for (int32_t i = 0; i < count; ++i) {
    const float angle = angles[size_t(i)];
    positions[size_t(i)] = {std::sin(angle) * radius, 0.0f, std::cos(angle) * radius, 1.0f};
  }
}

// Chooses the slice and the map mode but doesn't advance the index. 0, 1 and 2 come back unchanged
// with no-overwrite; 3 becomes 0 with discard, which gives fresh memory while the GPU may still
// read the old.
MapType BeginParticleFrame(int32_t& vbFrame) {
  // Any index past the last slice wraps (two intros sharing the index could push it further).
  if (vbFrame >= VB_FRAMES || vbFrame < 0) {
    vbFrame = 0;
    return D3D11_MAP_WRITE_DISCARD;
  }
  return D3D11_MAP_WRITE_NO_OVERWRITE;
}

int32_t ParticlesPerRing(int32_t numParticles, int32_t rings) {
  // Without rings the division below would be by zero. For 20 rings the share is 10000 / 20 = 500,
  // so a setting of 800 gives 500 and a negative one gives 0.
  if (rings <= 0) return 0;
  return std::clamp(numParticles, 0, MAX_NUM_PARTICLES / rings);
}

void UpdateRings(RadialEmitter* rings, int32_t count, float dt) {
  RingStep steps[MAX_INTRO_RINGS];
  count = std::clamp(count, 0, MAX_INTRO_RINGS);
  for (int32_t i = 0; i < count; ++i) steps[i] = {&rings[i], dt};
  RunPerRecord<RingStep, &StepRing>(steps, count);
}

int32_t CopyRingsToSlice(const RadialEmitter* rings, int32_t count, vec4* slice) {
  RingCopy copies[MAX_INTRO_RINGS];
  count = std::clamp(count, 0, MAX_INTRO_RINGS);
  // The offsets are summed before any task starts, so the tasks write separate ranges. With 500
  // particles per ring the fourth ring starts at vertex 1500; with 100 vertices left, a ring of
  // 500 copies 100 and those after it none.
  int32_t written = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Each ring follows the previous one; a slice never takes more than it holds.
    const int32_t n = std::clamp(rings[i].count, 0, MAX_NUM_PARTICLES - written);
    copies[i] = {&rings[i], slice + written, n};
    written += n;
  }
  RunPerRecord<RingCopy, &CopyRing>(copies, count);
  return written;
}

// y grows downward, so the upper edge is pos minus size. With right 0.9, size 0.2, pos 0.5 and
// aspect 4 the rectangle runs from (0.1, 0.3) to (0.9, 0.5).
TextRect IntroTextRect(float right, float size, float pos, float aspect) {
  return {{right - aspect * size, pos - size}, {right, pos}};
}

// --- the effect ----------------------------------------------------------------------------------

bool Intro::Init() {
  EnterScope();

  ApplyCameraSettings(_settings.camera);

  INIT_SOFT(_backgroundBundle.Create(BundleOptions()
      .VertexShader("shaders/out/common", "VsQuad")
      .PixelShader("shaders/out/intro.background", "PsBackground")));
  // Room for all slices, 3 * 10000 vertices; Render picks one by its start vertex.
  INIT_SOFT(_particleBundle.Create(TitleSpriteOptions(VB_FRAMES * MAX_NUM_PARTICLES)
      .VertexShader("shaders/out/intro.particle", "VsParticle")
      .GeometryShader("shaders/out/intro.particle", "GsParticle")
      .PixelShader("shaders/out/intro.particle", "PsParticle")));
  INIT_SOFT(_compositeBundle.Create(BundleOptions()
      .PixelShader("shaders/out/intro.composite", "PsComposite")));
  INIT_SOFT(_textBundle.Create(BundleOptions()
      .PixelShader("shaders/out/intro.text", "PsIntroTextDistort")));
  INIT_SOFT_ASSIGN(_particleTexture, RESOURCE_MANAGER.LoadTexture(_settings.texture.c_str()));
  INIT_SOFT_ASSIGN(_blurCs, g_Graphics->LoadComputeShaderFromFile("shaders/out/intro.blur", "BoxBlurY"));

  CreateRings();

  INIT_SOFT(_cbBackground.Create());
  INIT_SOFT(_cbComposite.Create());
  INIT_SOFT(_cbText.Create());
  INIT_SOFT(_cbParticle.Create());
  // Filled once from the settings; Render only uploads it.
  _cbBackground._data = {_settings.inner_color, _settings.outer_color};

  // The image info is kept for Render, which derives each title's width from its aspect ratio.
  INIT_SOFT_ASSIGN(_titles[0].texture,
                   RESOURCE_MANAGER.LoadTexture("gfx/intro_1.png", false, &_titles[0].info));
  INIT_SOFT_ASSIGN(_titles[1].texture,
                   RESOURCE_MANAGER.LoadTexture("gfx/intro_2.png", false, &_titles[1].info));
  INIT_SOFT_ASSIGN(_titles[2].texture,
                   RESOURCE_MANAGER.LoadTexture("gfx/intro_3.png", false, &_titles[2].info));

  return LeaveScope();
}

void Intro::CreateRings() {
  // All rings share one vertex-buffer slice, so a ring never holds more than its share.
  const int32_t perRing = ParticlesPerRing(_settings.num_particles, INTRO_RINGS);
  if (perRing != _settings.num_particles)
    LOG_WARN << "intro: num_particles " << _settings.num_particles << " does not fit the particle buffer; using "
             << perRing;
  // k starts at 1, so no ring collapses onto the axis. Rings are appended after those already
  // there: a second call would find 20 and add four before the array of 24 is full.
  for (int32_t k = 1; k <= INTRO_RINGS && _numEmitters < MAX_INTRO_RINGS; ++k)
    _emitters[size_t(_numEmitters++)].Create(INTRO_RING_SPACING * float(k), perRing);
}

bool Intro::FixedUpdate(const FixedUpdateState&) { return true; }

bool Intro::Update(const UpdateState& state) {
  // Returns once every ring is done, so the copy further down reads finished positions.
  UpdateRings(_emitters.data(), _numEmitters, TicksToSeconds(state.delta));

  _localTime = TicksToSeconds(state.localTime);
  _cbParticle._data.world = Matrix::Identity();
  _cbParticle._data.viewProj = Transpose(Multiply(_freeflyCamera._view, _freeflyCamera._proj));
  _cbText._data.time = _localTime;
  // Render replaces exposure, minWhite, clearLevel and pad0 before it uploads this; the two times
  // are kept.
  _cbComposite._data = {1.0f, 1.0f, 0.0f, 0.0f, _localTime, TicksToSeconds(state.globalTime), {0.0f, 0.0f}};

  // This frame's slice of the particle buffer; a failed map leaves nothing to draw.
  const MapType mapType = BeginParticleFrame(g_vbFrame);
  _numParticles = 0;
  const ObjectHandle vb = _particleBundle.objects._vb;
  MappedSubresource mapped;
  if (_ctx != nullptr && vb && _ctx->Map(vb, mapType, &mapped)) {
    // Computed after BeginParticleFrame, which may just have set the index back to 0. Index 2
    // starts at vertex 20000, the same offset Render passes to Draw.
    vec4* slice = static_cast<vec4*>(mapped.pData) + size_t(g_vbFrame) * MAX_NUM_PARTICLES;
    _numParticles = CopyRingsToSlice(_emitters.data(), _numEmitters, slice);
    // The tasks write straight into the mapped memory, so it can be unmapped only now that
    // CopyRingsToSlice has waited for them.
    _ctx->Unmap(vb);
  }
  return true;
}

// The rings' slice of the vertex buffer moves on with every frame played.
void Intro::RenderUnseen() {
  // Tests the same conditions as Render, so the index moves on whichever of the two runs. Staying
  // put would let the next Update write with no-overwrite into the slice just filled.
  if (_ctx != nullptr && g_Graphics->DefaultSwapChain() != nullptr) ++g_vbFrame;
}

bool Intro::Render() {
  SwapChainRecord* swapChain = g_Graphics->DefaultSwapChain();
  if (_ctx == nullptr || swapChain == nullptr) return true;
  DeviceContext* dc = _ctx->_context;
  FullscreenEffect* post = g_Graphics->PostProcess();
  const int32_t w = int32_t(swapChain->viewport.Width);
  const int32_t h = int32_t(swapChain->viewport.Height);
  const Size size{w, h};
  const ObjectHandle depth = swapChain->depthStencil;
  // Every target made through this has to appear in the release list at the end.
  auto target = [&](Format format, uint32_t flags) {
    return g_Graphics->CreateRenderTarget(uint32_t(w), uint32_t(h), format, flags);
  };
  const uint32_t srv = RT_SHADER_RESOURCE;
  const uint32_t srvUav = RT_SHADER_RESOURCE | RT_UNORDERED_ACCESS;

  // Background gradient.
  const ObjectHandle background = target(DXGI_FORMAT_R11G11B10_FLOAT, srv);
  _cbBackground.Set(_ctx, Pixel, 0);
  _ctx->SetRenderTarget(background, depth, CLEAR_BLACK);
  _ctx->SetGpuObjects(_backgroundBundle.objects);
  _ctx->SetGpuState(_backgroundBundle.state);
  dc->Draw(3, 0);

  // The rings, on top of the background.
  _cbParticle.Set(_ctx, Geometry, 0);
  // The background target is still bound, so the rings become part of it and are smeared together
  // with the gradient later.
  _ctx->SetGpuObjects(_particleBundle.objects);
  _ctx->SetSamplers(_particleBundle.state._samplers, Pixel);
  _ctx->SetGpuState(_particleBundle.state);
  _ctx->SetShaderResource(_particleTexture, Pixel);
  // Another intro may have moved the shared index past the last slice since Update; the draw would
  // then start at vertex 30000 or beyond, outside the buffer.
  if (_numParticles > 0 && g_vbFrame < VB_FRAMES)
    dc->Draw(uint32_t(_numParticles), uint32_t(g_vbFrame * MAX_NUM_PARTICLES));

  // Title lines.
  const ObjectHandle text = target(DXGI_FORMAT_R11G11B10_FLOAT, srv);
  const ObjectHandle distorted = target(DXGI_FORMAT_R11G11B10_FLOAT, srv);
  _ctx->SetRenderTarget(text, depth, CLEAR_BLACK);
  const float right = BlackboardFloat("intro.textRight");
  const float textSize = BlackboardFloat("intro.textSize");
  const float pos[3] = {BlackboardFloat("intro.newText0Pos"), BlackboardFloat("intro.newText1Pos"),
                        BlackboardFloat("intro.newText2Pos")};
  const float brightness[3] = {BlackboardExpr("intro.text0Brightness", _localTime),
                               BlackboardExpr("intro.text1Brightness", _localTime),
                               BlackboardExpr("intro.text2Brightness", _localTime)};
  for (int i = 0; i < 3; ++i) {
    const gpu::ImageInfo& info = _titles[i].info;
    const TextRect rect = IntroTextRect(right, textSize, pos[i], ImageAspect(info.Width, info.Height));
    post->RenderTexture(_titles[i].texture, rect.topLeft, rect.bottomRight, brightness[i]);
  }

  // Distortion.
  _cbText._data.distortBrightness = BlackboardExpr("intro.distortBrightness", _localTime);
  _cbText.Set(_ctx, Pixel, 0);
  post->Execute(&text, 1, distorted, size, ObjectHandle{}, _textBundle.objects._ps, true, CLEAR_BLACK);

  // Glow of the titles, and the background smeared vertically.
  const ObjectHandle glow = target(DXGI_FORMAT_R11G11B10_FLOAT, srvUav);
  // Direct3D 11 doesn't let a texture be read while it is bound as a render target, so the targets
  // are unbound before the blur reads the distorted titles.
  dc->OMSetRenderTargets(0, nullptr, nullptr);
  post->Blur(distorted, glow, size, INTRO_BLUR_RADIUS, 1);
  const ObjectHandle backgroundBlur = target(DXGI_FORMAT_R11G11B10_FLOAT, srvUav);
  dc->OMSetRenderTargets(0, nullptr, nullptr);
  post->BlurY(background, backgroundBlur, size, _blurCs, INTRO_BLUR_RADIUS);

  // Composite and tone mapping into the back buffer. Inputs 1 and 2 are never drawn into.
  const ObjectHandle unusedX = target(DXGI_FORMAT_R16G16B16A16_FLOAT, srv);
  const ObjectHandle unusedY = target(DXGI_FORMAT_R16G16B16A16_FLOAT, srvUav);
  _cbComposite._data.exposure = _settings.tonemap.exposure;
  _cbComposite._data.minWhite = _settings.tonemap.min_white;
  _cbComposite._data.clearLevel = 0.0f;
  _cbComposite._data.pad0 = 0.0f;
  _cbComposite.Set(_ctx, Pixel, 0);
  // The order sets the shader's input slots: leaving out the two undrawn targets would shift the
  // blurred background from slot 3 to slot 1, and the titles and glow with it.
  const ObjectHandle inputs[6] = {background, unusedX, unusedY, backgroundBlur, distorted, glow};
  post->Execute(inputs, 6, swapChain->renderTarget, size, depth, _compositeBundle.objects._ps, true, CLEAR_BLACK);

  // Comes after the draw, which needs the index that Update wrote to.
  ++g_vbFrame;

  for (ObjectHandle t : {background, text, distorted, glow, backgroundBlur, unusedX, unusedY})
    g_Graphics->ReleaseRenderTarget(t);
  return true;
}

}  // namespace kelv
