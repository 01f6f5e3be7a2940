// The demo's capture mode over a timeline of two small effects that exist only in this program:
//
//   "test.clear"  0 ms - 500 ms    clears the back buffer red
//   "test.panel"  250 ms - 1000 ms draws a green texture over the right half
//
// Start-up is the application's own, minus what these effects do not need (settings, blackboard,
// scheduler, soundtrack); the capture itself runs through App. Takes the demo's command line:
//
//   capture_two_effects --mode 64x36 --capture DIR --fps 20
//
// Exits 0 after the last frame, 1 when start-up or the capture failed, 2 on a bad command line.

#include <cstdio>
#include <cstdlib>

#include "app/kelv.hpp"
#include "core/init_sequence.hpp"
#include "engine/demo_engine.hpp"
#include "graphics/fullscreen_effect.hpp"
#include "graphics/graphics.hpp"
#include "parser/settings.hpp"
#include "resources/resource_manager.hpp"

namespace kelv {
namespace {

class ClearEffect : public BaseEffect {
 public:
  using BaseEffect::BaseEffect;
  const char* FactoryName() const override { return "test.clear"; }
  bool Render() override {
    const float red[4] = {1, 0, 0, 1};
    _ctx->SetSwapChain(g_Graphics->DefaultSwapChainHandle(), red);
    return true;
  }
};

class PanelEffect : public BaseEffect {
 public:
  using BaseEffect::BaseEffect;
  const char* FactoryName() const override { return "test.panel"; }
  bool Init() override {
    _texture = g_Graphics->CreateTexture(1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, nullptr);
    auto* texel = static_cast<uint8_t*>(_ctx->MapWriteDiscard(_texture));
    if (!texel) return false;
    texel[0] = 0, texel[1] = 255, texel[2] = 0, texel[3] = 255;
    _ctx->Unmap(_texture);
    return true;
  }
  bool Render() override {
    _ctx->SetSwapChain(g_Graphics->DefaultSwapChainHandle());
    g_Graphics->PostProcess()->RenderTexture(_texture, {0.0f, 1.0f}, {1.0f, -1.0f}, 1.0f);
    return true;
  }

 private:
  ObjectHandle _texture;
};

template <typename T>
EffectFactory FactoryOf() {
  return [](const char* name, const char* config, uint32_t id) -> BaseEffect* { return new T(name, config, id); };
}

bool StartUp(App& app) {
  EnterScope();
  INIT_HARD(RESOURCE_MANAGER_STATIC::Create(ORVANE_BUILD_DIR "/resources.dat"));
  const CommandLine& cl = app._commandLine;
  Graphics::SetDisplayChoice({uint32_t(cl.width), uint32_t(cl.height), true, true});
  INIT_HARD(Graphics::CreateWithConfigDialog(nullptr, App::WndProc));
  g_DemoEngine = new DemoEngine();
  g_DemoEngine->RegisterFactory("test.clear", FactoryOf<ClearEffect>());
  g_DemoEngine->RegisterFactory("test.panel", FactoryOf<PanelEffect>());
  DemoSettings settings;
  // Any archive entry serves as their settings text: they read none.
  settings.effects = {{"test.clear", "left", 0, 500, "app.gb", false},
                      {"test.panel", "right", 250, 1000, "app.gb", false}};
  INIT_HARD(g_DemoEngine->ApplySettings(settings));
  g_DemoEngine->ResetTimeline();
  return LeaveScope();
}

}  // namespace
}  // namespace kelv

int main(int argc, char** argv) {
  using namespace kelv;
  App app;
  std::string error;
  if (!ParseCommandLine(argc, argv, app._commandLine, error) || !app._commandLine.Capturing() ||
      !app._commandLine.skipDialog) {
    std::fprintf(stderr, "capture_two_effects: %s (needs --mode WxH --capture DIR)\n", error.c_str());
    return 2;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!StartUp(app)) {
    app.Shutdown();
    return 1;
  }
  const bool captured = app.Run();
  return app.Close() && captured ? 0 : 1;
}
