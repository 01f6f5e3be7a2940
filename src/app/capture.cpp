// Offline capture: the timeline rendered headless on a clock that advances exactly 1/fps seconds a
// frame, every back buffer written as DIR/frame_NNNNN.png, then, when asked and ffmpeg is present,
// muxed with the soundtrack into a video. No sound plays and no window opens.

#include <spawn.h>
#include <stb/stb_image_write.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/kelv.hpp"
#include "app/scratch.hpp"
#include "app/stats.hpp"
#include "engine/demo_engine.hpp"
#include "graphics/graphics.hpp"
#include "graphics/graphics_context.hpp"
#include "live/live_tuning.hpp"
#include "platform/clock.hpp"
#include "platform/stop_signal.hpp"

extern char** environ;

namespace kelv {

namespace {

// Runs a program with exactly these arguments (no shell), waiting for it; its exit status, or -1
// when it could not be started.
int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only this capture's frames go into the video: a folder used before may hold more of them.
bool MuxVideo(const CommandLine& cl, int64_t frames, const std::string& soundtrack) {
  std::vector<std::string> args = {"ffmpeg", "-loglevel", "error", "-y", "-framerate", std::to_string(cl.captureFps),
                                    "-start_number", "0", "-i", cl.captureDir + "/frame_%05d.png"};
  if (!soundtrack.empty()) {
    args.insert(args.end(), {"-ss", std::to_string(cl.fromSeconds), "-i", soundtrack, "-c:a", "aac", "-shortest"});
  }
  args.insert(args.end(), {"-frames:v", std::to_string(frames), "-c:v", "libx264", "-pix_fmt", "yuv420p", cl.captureVideo});
  const int status = RunProgram(args);
  if (status == -1) {
    std::fprintf(stderr, "orvane: ffmpeg is not installed; the frames are in %s\n", cl.captureDir.c_str());
    return true;  // the frames are the capture; the video is a convenience
  }
  if (status != 0) {
    std::fprintf(stderr, "orvane: ffmpeg failed (exit %d) making %s\n", status, cl.captureVideo.c_str());
    return false;
  }
  std::printf("orvane: video written to %s\n", cl.captureVideo.c_str());
  return true;
}

}  // namespace

bool App::RunCapture() {
  const CommandLine& cl = _commandLine;
  // Made before start-up by the program's entry; again here for any other caller.
  if (std::string error; !PrepareCaptureDir(cl.captureDir, error)) {
    std::fprintf(stderr, "orvane: %s\n", error.c_str());
    return false;
  }

  ManualCounter counter;
  g_DemoEngine->SetCounterSource(&counter);
  StartTimeline();
  if (cl.fromSeconds > 0) g_DemoEngine->Seek(SecondsToTicks(cl.fromSeconds));
  const int64_t end = cl.toSeconds >= 0 ? SecondsToTicks(cl.toSeconds) : INT64_MAX;

  GraphicsContext* context = g_Graphics->GetGraphicsContext();
  SwapChainRecord* swapChain = g_Graphics->DefaultSwapChain();
  const float clearColor[4] = {0, 0, 0, 0};
  std::vector<uint8_t> pixels;
  int64_t frame = 0;
  for (;; ++frame) {
    counter.SetFrame(frame, cl.captureFps);
    if (g_DemoEngine->IsFinished() || g_DemoEngine->Pos() > end) break;
    // A stop request ends the capture between frames: what was written stays, and the video is
    // still made of it.
    if (platform::StopSignal() != 0) {
      std::fprintf(stderr, "orvane: stopped by signal %d after %lld frames\n", platform::StopSignal(),
                   static_cast<long long>(frame));
      break;
    }
    ScratchReset();
    const int64_t start = platform::PerformanceCounter();
    context->SetSwapChain(g_Graphics->DefaultSwapChainHandle(), clearColor);
    g_DemoEngine->Tick();
    // Reading the picture back waits for the rasteriser, so the frame time includes the GPU's work.
    if (!swapChain->_swapChain->ReadBackBuffer(pixels)) {
      std::fprintf(stderr, "orvane: cannot read the back buffer\n");
      return false;
    }
    _stats.Write(frame, *g_DemoEngine, g_DemoEngine->_demoTimer.previous, platform::PerformanceCounter() - start);
    if (_live) _live->Poll(platform::PerformanceCounter());
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%05lld.png", static_cast<long long>(frame));
    const std::string path = cl.captureDir + name;
    if (!stbi_write_png(path.c_str(), int(swapChain->width), int(swapChain->height), 4, pixels.data(),
                        int(swapChain->width) * 4)) {
      std::fprintf(stderr, "orvane: cannot write %s\n", path.c_str());
      return false;
    }
  }
  g_DemoEngine->SetCounterSource(nullptr);
  std::printf("orvane: %lld frames written to %s\n", static_cast<long long>(frame), cl.captureDir.c_str());
  if (!cl.captureVideo.empty() && frame > 0) {
    return MuxVideo(cl, frame, _appRoot + "/" + g_DemoEngine->_settings.soundtrack);
  }
  return true;
}

}  // namespace kelv
