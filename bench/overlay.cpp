// The maker's overlay per frame at 1280x720, over a timeline of the demo's six effects and the
// archive's blackboard, the current effect drawing a few passes so the Frame panel lists them:
//
//   OverlayShown   Overlay::Draw with every panel open: ImGui's frame built (timeline, frame
//                  graph and passes, the effect's values, sync, camera) and its draw lists mapped
//                  and drawn through the GPU layer. The budget is 1 ms of CPU.
//   OverlayHidden  Overlay::Draw while hidden, the one call the main loop makes each frame, and
//                  TakesMessage for a mouse move: what the overlay costs a demo that never shows it.
//
// The demo's own frame (its passes, the engine's tick) runs outside the timing. The GPU is waited
// for every 16 frames, inside the timing, so the driver's queue stays as short as in the demo; the
// CPU time column is the figure to read (the wall time includes the software rasteriser's threads).
// Headless as bench_gpu is: the shaders from the resources.dat beside the build, or ORVANE_ARCHIVE.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "blackboard/blackboard.hpp"
#include "engine/demo_engine.hpp"
#include "graphics/gpu_objects.hpp"
#include "graphics/graphics.hpp"
#include "overlay/overlay.hpp"
#include "platform/system/process_memory.hpp"
#include "resources/resource_manager.hpp"

namespace kelv {
namespace {

constexpr uint32_t WIDTH = 1280, HEIGHT = 720;
constexpr int64_t FRAMES_PER_FINISH = 16;

std::string ArchivePath() {
  if (const char* path = std::getenv("ORVANE_ARCHIVE")) return path;
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "resources.dat").string();
}

bool GraphicsReady() {
  static const bool ready = [] {
    platform::KeepFreedMemory();
    if (!RESOURCE_MANAGER_STATIC::Create(ArchivePath().c_str())) return false;
    Graphics::SetDisplayChoice({WIDTH, HEIGHT, true, true});
    if (!Graphics::CreateWithConfigDialog(nullptr, nullptr)) return false;
    g_Blackboard = new Blackboard();
    return Blackboard::Create("config/scratch.bb", "data/scratch.dat");
  }();
  return ready;
}

// An effect of the demo's name that draws eight full-screen passes into a small target, so the
// pass timer has passes to report, and ends its frame in the window as the demo's effects do: the
// overlay's draws join the scene of the finished picture.
class PassesEffect : public BaseEffect {
 public:
  using BaseEffect::BaseEffect;
  ~PassesEffect() override { g_Graphics->ReleaseRenderTarget(_target); }  // each run makes its scene anew
  const char* FactoryName() const override { return "passes"; }
  bool Init() override {
    _target = g_Graphics->CreateRenderTarget(64, 64, DXGI_FORMAT_R8G8B8A8_UNORM, RT_SHADER_RESOURCE);
    return _target && _bundle.Create(BundleOptions()
                                         .DepthStencilDesc(depthDescDepthDisabled)
                                         .RasterizerDesc(rasterizeDescCullNone)
                                         .VertexShader("shaders/out/quad", "VsMain")
                                         .PixelShader("shaders/out/basic", "PsPos"));
  }
  bool Render() override {
    GraphicsContext* context = g_Graphics->GetGraphicsContext();
    for (int pass = 0; pass < 8; ++pass) {
      context->SetRenderTarget(_target, ObjectHandle{});
      context->SetBundle(_bundle);
      context->_context->Draw(6, 0);
    }
    context->SetSwapChain(g_Graphics->DefaultSwapChainHandle());
    context->SetBundle(_bundle);
    context->_context->Draw(6, 0);
    return true;
  }

 private:
  ObjectHandle _target;
  GpuBundle _bundle;
};

// The engine at 90 s, inside "tunnel" (the effect with the most values), paused, as a maker looks at
// one moment; the overlay made as the application makes it.
struct Scene {
  DemoEngine engine;
  ManualCounter counter;
  Overlay overlay;
  int64_t frame = 0;

  bool Make(bool shown) {
    engine.SetCounterSource(&counter);
    const char* names[] = {"intro", "landscape", "plexus", "tunnel", "split", "credits"};
    for (uint32_t i = 0; i < 6; ++i) {
      auto* effect = new PassesEffect(names[i], "", i + 1);
      if (!effect->Init()) return false;
      effect->_ctx = g_Graphics->GetGraphicsContext();
      engine.AddEffect(effect, int64_t(i) * 27 * COUNTER_FREQUENCY, int64_t(i + 1) * 27 * COUNTER_FREQUENCY);
    }
    engine.ResetTimeline();
    engine.Start();
    engine.Seek(90 * COUNTER_FREQUENCY);
    engine.SetPaused(true);
    OverlayLinks links;
    links.seek = [this](int64_t t) { engine.Seek(t); };
    std::string problem;
    links.rows.SetTempo(120, 8, problem);
    if (!overlay.Init(g_Graphics->GetGraphicsContext(), WIDTH, HEIGHT, std::move(links))) return false;
    if (!shown) return true;
    overlay.Toggle();
    Frame();  // the panels exist now; open them all as a maker would
    for (const char* panel : {"Frame", "Values", "Sync", "Camera"}) ImGui::SetWindowCollapsed(panel, false);
    return true;
  }

  // The demo's frame, as the main loop runs it before the overlay.
  void DemoFrame() {
    const float black[4] = {0, 0, 0, 0};
    counter.SetFrame(++frame, 60);
    g_Graphics->GetGraphicsContext()->SetSwapChain(g_Graphics->DefaultSwapChainHandle(), black);
    engine.Tick();
  }
  void Frame() {
    DemoFrame();
    overlay.Draw(engine, FrameTimes{1.5f, 3.0f, 5.0f});
  }
};

void BM_OverlayShown(benchmark::State& state) {
  if (!GraphicsReady()) {
    state.SkipWithError("no Graphics (no display, or no resources.dat)");
    return;
  }
  auto scene = std::make_unique<Scene>();
  if (!scene->Make(true)) {
    state.SkipWithError("the scene could not be made");
    return;
  }
  for (int i = 0; i < 8; ++i) scene->Frame();  // the pass times arrive a few frames behind
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scene->DemoFrame();
    state.ResumeTiming();
    scene->overlay.Draw(scene->engine, FrameTimes{1.5f, 3.0f, 5.0f});
    if (++frames % FRAMES_PER_FINISH == 0) glFinish();
  }
  const ImDrawData* data = ImGui::GetDrawData();
  state.counters["vertices"] = data ? double(data->TotalVtxCount) : 0;
  state.counters["lists"] = data ? double(data->CmdListsCount) : 0;
  int commands = 0;
  for (int n = 0; data && n < data->CmdListsCount; ++n) commands += data->CmdLists[n]->CmdBuffer.Size;
  state.counters["draws"] = commands;
  glFinish();
}
BENCHMARK(BM_OverlayShown)->Unit(benchmark::kMicrosecond);

void BM_OverlayHidden(benchmark::State& state) {
  if (!GraphicsReady()) {
    state.SkipWithError("no Graphics (no display, or no resources.dat)");
    return;
  }
  auto scene = std::make_unique<Scene>();
  if (!scene->Make(false)) {
    state.SkipWithError("the scene could not be made");
    return;
  }
  scene->DemoFrame();
  const LPARAM position = (300 << 16) | 640;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene->overlay.TakesMessage(WM_MOUSEMOVE, 0, position));
    scene->overlay.Draw(scene->engine, FrameTimes{1.5f, 3.0f, 5.0f});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OverlayHidden);

}  // namespace
}  // namespace kelv
