#include "app/kelv.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/stats.hpp"
#include "app/sync_session.hpp"
#include "blackboard/blackboard.hpp"
#include "core/init_sequence.hpp"
#include "core/scratch.hpp"
#include "effects/registry.hpp"
#include "engine/demo_engine.hpp"
#include "gpu/device.hpp"
#include "graphics/debug_api.hpp"
#include "graphics/finite_check.hpp"
#include "graphics/graphics.hpp"
#include "graphics/graphics_context.hpp"
#include "live/live_tuning.hpp"
#include "overlay/overlay.hpp"
#include "parser/settings_reader.hpp"
#include "platform/audio/audio.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/debugger.hpp"
#include "platform/system/file_system.hpp"
#include "platform/system/process_memory.hpp"
#include "platform/system/stop_signal.hpp"
#include "platform/window/keyboard.hpp"
#include "platform/window/message_box.hpp"
#include "platform/window/window.hpp"
#include "resources/resource_manager.hpp"
#include "support/camera.hpp"
#include "support/math.hpp"
#include "support/scheduler.hpp"

namespace kelv {

using namespace platform;

App* g_App = nullptr;

// The libraries below read a few things of the one App: the log breaks into a debugger through the
// platform's calls, cameras steer by its input, the blackboard writes its header under its root.
App::App() {
  g_App = this;
  SetLogDebugger({IsDebuggerAttached, DebugBreak});
  SetCameraInput(&_input);
  SetGeneratedHeaderRoot(&_appRoot);
}

App::~App() {
  if (g_App == this) g_App = nullptr;
  // From now on the libraries read the App that remains current, if any (tests nest them).
  SetCameraInput(g_App ? &g_App->_input : nullptr);
  SetGeneratedHeaderRoot(g_App ? &g_App->_appRoot : nullptr);
}

bool App::StartLiveTuning() {
  _live = std::make_unique<LiveTuning>();
  _live->SetTitleSink([this](const std::string& message) { ShowInTitle(message); });
  return _live->Open(LiveTuning::DefaultFolders(_commandLine.liveDir));
}

// The tracks come from the sources under --live when they hold a track list, else from the archive.
// What the editor saves goes to the sources under --live, else beside the archive (to be copied to
// data/sync/ to ship).
void App::StartSync() {
  RowTiming timing;
  std::string problem;
  const DemoEngine::Settings& demo = g_DemoEngine->_settings;
  if (!timing.SetTempo(demo.beatsPerMinute, demo.rowsPerBeat, problem)) {
    LOG_WARN_NP << "sync: " << _settings.demo_config << ": " << problem << "; counting "
                << RowTiming::DEFAULT_ROWS_PER_BEAT << " rows per beat at " << RowTiming::DEFAULT_BEATS_PER_MINUTE
                << " beats per minute";
  }
  const std::string sources = _live ? LiveTuning::DefaultFolders(_commandLine.liveDir).data + "/sync" : std::string();
  const bool fromSources = !sources.empty() && FileExists((sources + "/" + TRACK_LIST_NAME).c_str());
  const std::string saveFolder = _live ? sources : _appRoot + "/sync";
  const char* note = _live ? "" : " (copy them to data/sync/ to ship them; with --live they are saved there)";
  _sync = std::make_unique<SyncSession>();
  _sync->Start(fromSources ? TrackStore::Folder(sources) : TrackStore::Archive(), timing, saveFolder, note);
  if (!_commandLine.sync) return;
  const bool fromCommandLine = _commandLine.syncPort != 0;
  int port = fromCommandLine ? _commandLine.syncPort : _settings.rocket_port;
  if (port < 0 || port > 65535) {
    LOG_WARN_NP << "sync: app.gb: rocket_port " << port << " is no port; using " << SyncClient::DEFAULT_PORT;
    port = 0;
  }
  _sync->Connect(fromCommandLine ? _commandLine.syncHost : _settings.rocket_host,
                 port == 0 ? SyncClient::DEFAULT_PORT : uint16_t(port));
}

void App::ShowInTitle(const std::string& message) {
  if (!g_Graphics || !g_Graphics->DefaultSwapChain()) return;
  const std::string title = message.empty() ? WINDOW_TITLE : std::string(WINDOW_TITLE) + " - " + message;
  SetWindowText(g_Graphics->DefaultSwapChain()->window, title.c_str());
}

// The start-up sequence. Each checked step that fails ends it; the report goes to the log.
bool App::Init(void* hinstance) {
  const int64_t start = PerformanceCounter();
  EnterScope();
  INIT_HARD(FindAppRoot("resources.dat", _appRoot, ExecutableFolder()));
  if (_appRoot.empty()) {
    MessageBox(nullptr, "Unable to find app root", "Error", MB_ICONWARNING);
    LeaveScope();
    return false;
  }
  INIT_HARD(RESOURCE_MANAGER_STATIC::Create("resources.dat"));
  INIT_HARD(LoadSettings());
  g_Blackboard = new Blackboard();
  INIT_HARD(Blackboard::Create("config/scratch.bb", "data/scratch.dat"));
  if (_commandLine.live) INIT_HARD(StartLiveTuning());
  g_Scheduler = new Scheduler();
  INIT_HARD(Scheduler::Create());
  if (_commandLine.skipDialog) {
    Graphics::SetDisplayChoice({uint32_t(_commandLine.width), uint32_t(_commandLine.height),
                                _commandLine.windowed, _commandLine.Capturing()});
  }
  INIT_HARD(Graphics::CreateWithConfigDialog(hinstance, WndProc));
  if (_commandLine.checkFinite) g_Graphics->EnableFiniteCheck();
  g_DebugApi = new DebugApi();
  INIT_HARD(DebugApi::Create(g_Graphics->GetGraphicsContext()));
  ScratchInit();
  InitNoise();
  g_DemoEngine = new DemoEngine();
  // A capture renders offline: its music is heard nowhere, so no sound device is opened.
  if (_commandLine.Capturing()) g_DemoEngine->PlayWithoutSoundDevice();
  RegisterEffectFactories(*g_DemoEngine);
  INIT_HARD(g_DemoEngine->Init(_settings.demo_config.c_str(), hinstance));
  if (_commandLine.loopEnd >= 0) {
    g_DemoEngine->SetLoop(SecondsToTicks(_commandLine.loopStart), SecondsToTicks(_commandLine.loopEnd));
  }
  StartSync();
  // The time a person spends choosing a mode is theirs, not start-up's.
  _initTime = PerformanceCounter() - start - g_Graphics->ModeDialogTime();
  return LeaveScope();
}

// The warm-up renders every effect at time zero before the clock starts; it is timed apart from
// the rest of start-up because its cost is the rasteriser's, not ours.
void App::StartTimeline() {
  const int64_t start = PerformanceCounter();
  g_DemoEngine->Start();
  const double second = double(PERFORMANCE_FREQUENCY);
  LOG_INFO_NP << "orvane: start-up " << FormatString("%.2f", double(_initTime) / second) << " s, warm-up "
              << FormatString("%.2f", double(PerformanceCounter() - start) / second) << " s";
}

bool App::FindAppRoot(const char* filename, std::string& root, const std::string& programFolder) {
  const std::string start = CurrentDirectory();
  if (start.empty()) return false;
  std::string previous;
  for (;;) {
    const std::string candidate = CurrentDirectory();
    if (candidate.empty()) return false;
    if (candidate == previous) break;  // ".." went nowhere: the file-system root
    previous = candidate;
    if (FileExists(filename) && IsRegularFile(filename)) {
      root = candidate;
      return true;
    }
    if (FileExists(filename)) {
      LOG_WARN_NP << "orvane: " << candidate << "/" << filename << " is not a regular file; looking further up";
    }
    if (!SetCurrentDirectory("..")) {
      root = start;
      return false;
    }
  }
  // Started outside the demo's folder (a file manager, a launcher, another folder): the program's
  // own folder, as a release unpacks, then the data folder of an installation beside its bin/.
  if (!programFolder.empty()) {
    for (const std::string& folder : {programFolder, programFolder + "/../share/orvane"}) {
      const std::string file = folder + "/" + filename;
      if (IsRegularFile(file.c_str()) && SetCurrentDirectory(folder.c_str())) {
        root = CurrentDirectory();
        return !root.empty();
      }
    }
  }
  LOG_WARN_NP << "orvane: no " << filename << " found in " << start << " or any directory above it"
              << (programFolder.empty() ? std::string()
                                        : ", nor in " + programFolder + " or " + programFolder + "/../share/orvane");
  return false;
}

bool App::LoadSettings() {
  EnterScope();
  std::vector<char> buf;
  INIT_HARD(RESOURCE_MANAGER.LoadFile("app.gb", &buf));
  const std::string_view text(buf.data(), buf.size());
  parser::ReadingFile reading("app.gb", text);
  const AppSettings settings = parser::ReadSettingsText<AppSettings>(text);
  _settings.demo_config = settings.demo_config;
  _settings.rocket_host = settings.rocket_host;
  _settings.rocket_port = settings.rocket_port;
  return LeaveScope();
}

bool App::Run() {
  CatchStopSignals();
  bool played = _commandLine.Capturing() ? RunCapture() : RunInteractive();
  if (!_stats.Close()) {
    LOG_WARN_NP << "orvane: the timing report " << _commandLine.statsFile << " could not be written ("
                << std::strerror(errno) << ")";
    played = false;
  }
  if (_commandLine.spanFirst < 0) ReportMemory();  // a span's process is one of many: the parent speaks
  if (const FiniteCheck* check = g_Graphics->GetFiniteCheck(); check && check->FailedPasses() > 0) {
    LOG_WARN << check->FailedPasses() << " passes wrote non-finite values; the first is reported above";
    return false;
  }
  return played;
}

// Where the peak resident memory went: the GPU objects (a software rasteriser keeps them in this
// process), the decoded soundtrack, the pages of the shared libraries, and the rest: the
// program's own data and the rasteriser's working memory (compiled shaders, binned draws). Of the
// large dynamic buffers only the pages ever written are in memory, so the buffers' capacity follows.
void App::ReportMemory() const {
  platform::ProcessMemory memory;
  if (!platform::GetProcessMemory(&memory)) return;
  const double mib = 1024.0 * 1024.0;
  const double peak = double(memory.peakResidentBytes) / mib;
  const Device::MemoryUse gpu = g_Graphics->_device->ObjectMemory();
  const QWORD soundBytes = BASS_ChannelGetLength(g_DemoEngine->_stream, BASS_POS_BYTE);
  const double sound = soundBytes == BASS_POSITION_ERROR ? 0.0 : double(soundBytes) / mib;
  const double buffers = double(gpu.bufferBytes) / mib;
  const double textures = double(gpu.textureBytes) / mib;
  const double libraries = double(memory.libraryBytes) / mib;
  const double capacity = double(gpu.bufferCapacity) / mib;
  LOG_INFO_NP << FormatString("orvane: peak resident memory %.0f MiB: GPU buffers %.0f MiB, GPU textures %.0f MiB, "
                              "soundtrack %.0f MiB, libraries %.0f MiB, the rest %.0f MiB (GPU buffer capacity %.0f MiB)",
                              peak, buffers, textures, sound, libraries, peak - buffers - textures - sound - libraries,
                              capacity);
}

// The maker's overlay, made hidden: until Tab shows it, it takes no message and draws nothing.
void App::StartOverlay() {
  OverlayLinks links;
  links.seek = [](int64_t t) {
    g_DemoEngine->Seek(t);
    if (g_App->_sync) g_App->_sync->Moved(*g_DemoEngine);
  };
  links.tracks = _sync ? &_sync->Tracks() : nullptr;
  links.syncClient = [this]() { return _sync ? _sync->Client() : nullptr; };
  std::string problem;
  links.rows.SetTempo(g_DemoEngine->_settings.beatsPerMinute, g_DemoEngine->_settings.rowsPerBeat, problem);
  links.live = _live != nullptr;
  links.blackboardFolder = LiveTuning::DefaultFolders(_commandLine.liveDir).data + "/blackboard";
  links.statsCollects = !_commandLine.statsFile.empty();
  const SwapChainRecord* swapChain = g_Graphics->DefaultSwapChain();
  _overlay = std::make_unique<Overlay>();
  if (!_overlay->Init(g_Graphics->GetGraphicsContext(), swapChain->width, swapChain->height, std::move(links))) {
    LOG_WARN_NP << "orvane: the overlay could not be made; Tab does nothing";
    _overlay.reset();
  }
}

bool App::RunInteractive() {
  StartTimeline();
  StartOverlay();
  Message msg{};
  const float clearColor[4] = {0, 0, 0, 0};
  int64_t frame = 0;
  while (msg.message != WM_QUIT) {
    if (g_DemoEngine->IsFinished() || StopSignal() != 0) break;
    ScratchReset();
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      continue;
    }
    UpdateInput();
    const int64_t start = PerformanceCounter();
    if (_sync) _sync->Frame(*g_DemoEngine, start);  // before the tick: the effects read this frame's values
    g_Graphics->GetGraphicsContext()->SetSwapChain(g_Graphics->DefaultSwapChainHandle(), clearColor);
    g_DemoEngine->Tick();
    if (_overlay) {
      FrameTimes times;
      const double toMs = 1000.0 / double(COUNTER_FREQUENCY);
      for (const BaseEffect* effect : g_DemoEngine->_activeEffects) {
        times.update += float(double(effect->_updateTime) * toMs);
        times.render += float(double(effect->_renderTime) * toMs);
      }
      times.whole = float(double(PerformanceCounter() - start) * toMs);
      _overlay->Draw(*g_DemoEngine, times);
    }
    _stats.Write(frame++, *g_DemoEngine, g_DemoEngine->_demoTimer.previous, PerformanceCounter() - start);
    g_Graphics->Present();
    if (_live) _live->Poll(PerformanceCounter());  // between two frames: nothing draws or runs tasks
  }
  return true;
}

void App::UpdateInput() {
  uint8_t state[256];
  if (!GetKeyboardState(state)) return;
  for (int vk = 0; vk < 256; ++vk) _input.keys[vk] = (state[vk] & 0x80) != 0;
  _input.shift = (state[VK_SHIFT] & 0x80) != 0;
  _input.ctrl = (state[VK_CONTROL] & 0x80) != 0;
  _input.alt = (state[VK_MENU] & 0x80) != 0;
}

LRESULT App::WndProc(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
  const int64_t second = PERFORMANCE_FREQUENCY;
  const int64_t tenth = int64_t(double(PERFORMANCE_FREQUENCY * 100) * 0.001);
  // A seek of the demo's own: an editor following it hears the new row, paused or not.
  auto seekTo = [](int64_t t) {
    g_DemoEngine->Seek(t);
    if (g_App->_sync) g_App->_sync->Moved(*g_DemoEngine);
  };
  auto seekBy = [&](int64_t delta) { seekTo(g_DemoEngine->Pos() + delta); };
  InputState& input = g_App->_input;

  // Tab shows and hides the overlay; while shown, what it wants (a drag, typing) is its own.
  if (Overlay* overlay = g_App->_overlay.get()) {
    if (message == WM_KEYUP && wParam == VK_TAB) {
      overlay->Toggle();
      return 0;
    }
    if (overlay->TakesMessage(message, wParam, lParam)) return 0;
  }
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      break;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_LEFT: seekBy(-second); return 0;
        case VK_RIGHT: seekBy(second); return 0;
        case VK_UP: seekBy(-tenth); return 0;
        case VK_DOWN: seekBy(tenth); return 0;
      }
      break;
    case WM_KEYUP:
      switch (wParam) {
        case VK_ESCAPE: PostQuitMessage(0); return 0;
        case VK_SPACE: g_DemoEngine->SetPaused(!g_DemoEngine->IsPaused()); return 0;
        case VK_PRIOR: seekBy(-30 * second); return 0;
        case VK_NEXT: seekBy(30 * second); return 0;
        case VK_HOME: seekTo(0); return 0;
        case 'V': g_Graphics->vsync = !g_Graphics->vsync; return 0;
        case 'M': return 0;
      }
      break;
    case WM_MOUSEMOVE:
      input.mouseX = float(GET_X_LPARAM(lParam));
      input.mouseY = float(GET_Y_LPARAM(lParam));
      break;
    case WM_LBUTTONDOWN: input.mouseLeft = true; break;
    case WM_LBUTTONUP: input.mouseLeft = false; break;
    case WM_MBUTTONDOWN: input.mouseMiddle = true; break;
    case WM_MBUTTONUP: input.mouseMiddle = false; break;
    case WM_RBUTTONDOWN: input.mouseRight = true; break;
    case WM_RBUTTONUP: input.mouseRight = false; break;
    case WM_MOUSEWHEEL:
      input.mouseWheel += GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 1.0f : -1.0f;
      break;
    case WM_APP + 2:
      DestroyWindow(hwnd);
      break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

bool App::Close() {
  EnterScope();
  Shutdown();
  return LeaveScope();
}

void App::Shutdown() {
  _overlay.reset();
  _live.reset();
  _sync.reset();
  delete g_Blackboard;
  g_Blackboard = nullptr;
  delete g_ResourceManager;
  g_ResourceManager = nullptr;
  delete g_DemoEngine;
  g_DemoEngine = nullptr;
  delete g_DebugApi;
  g_DebugApi = nullptr;
  if (g_Graphics && !g_Graphics->_windowed) ShowCursor(true);
  delete g_Graphics;
  g_Graphics = nullptr;
  delete g_Scheduler;
  g_Scheduler = nullptr;
}

}  // namespace kelv
