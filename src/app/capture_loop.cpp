// Offline capture: the timeline rendered headless on a clock that advances exactly 1/fps seconds a
// frame. Each frame is read back from the GPU a couple of frames later (never stalling the loop),
// encoded as DIR/frame_NNNNN.png on worker threads and written in order, and/or sent raw into
// ffmpeg, which makes the video with the soundtrack as the frames come. No sound plays and no
// window opens.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/capture_files.hpp"
#include "app/kelv.hpp"
#include "app/parallel_capture.hpp"
#include "app/stats.hpp"
#include "app/sync_session.hpp"
#include "capture/ordered_writer.hpp"
#include "capture/progress_line.hpp"
#include "core/scratch.hpp"
#include "engine/demo_engine.hpp"
#include "gpu/image.hpp"
#include "graphics/graphics.hpp"
#include "graphics/graphics_context.hpp"
#include "live/live_tuning.hpp"
#include "platform/system/child_process.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/file_system.hpp"
#include "platform/system/program_pipe.hpp"
#include "platform/system/stop_signal.hpp"
#include "platform/system/utf8_path.hpp"

namespace kelv {

namespace {

// Frames handed to the writer and not yet written: with the read-back slots, about six frames
// of pixels in memory at most.
constexpr int FRAMES_IN_FLIGHT = 3;

bool WriteFile(const std::string& path, const void* bytes, size_t size) {
  FILE* file = platform::OpenFile(path, "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

// Written beside its name and renamed into place, so that a reader never sees half a file.
bool WriteFileWhole(const std::string& path, const void* bytes, size_t size) {
  const std::string part = path + ".part";
  if (!WriteFile(part, bytes, size)) return false;
  std::error_code error;
  std::filesystem::rename(platform::PathFromUtf8(part), platform::PathFromUtf8(path), error);
  if (error) errno = error.value();
  return !error;
}

}  // namespace

std::string CaptureDestination(const CommandLine& cl) {
  if (cl.captureDir.empty()) return cl.captureVideo;
  return cl.captureVideo.empty() ? cl.captureDir : cl.captureDir + " and " + cl.captureVideo;
}

// Raw RGBA frames on ffmpeg's standard input, the soundtrack from the capture's start as the
// second input; the video ends with the frames.
std::vector<std::string> FfmpegArguments(const CommandLine& cl, uint32_t width, uint32_t height,
                                         const std::string& soundtrack) {
  std::vector<std::string> args = {"ffmpeg", "-loglevel", "error", "-nostdin", "-y", "-f", "rawvideo", "-pixel_format",
                                   "rgba", "-video_size", std::to_string(width) + "x" + std::to_string(height),
                                   "-framerate", std::to_string(cl.captureFps), "-i", "pipe:0"};
  if (!soundtrack.empty()) {
    args.insert(args.end(), {"-ss", std::to_string(cl.fromSeconds), "-i", soundtrack, "-c:a", "aac", "-shortest"});
  }
  // veryfast: at the default preset libx264 on two cores falls behind the faster effects and holds
  // the render loop back; the files come out about as large, a little softer.
  args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", cl.captureVideo});
  return args;
}

int64_t FramesToRender(const CommandLine& cl, const DemoEngine& engine) {
  double endSeconds = platform::CounterSeconds(engine.End());
  if (cl.toSeconds >= 0) endSeconds = std::min(endSeconds, cl.toSeconds);
  return int64_t(std::floor(std::max(0.0, endSeconds - cl.fromSeconds) * cl.captureFps)) + 1;
}

bool App::StartVideo(uint32_t width, uint32_t height, platform::ProgramPipe& ffmpeg) const {
  const CommandLine& cl = _commandLine;
  std::string soundtrack = SoundtrackPath();
  if (!platform::IsRegularFile(soundtrack.c_str())) {
    std::fprintf(stderr, "orvane: the soundtrack %s is missing; the video is silent\n", soundtrack.c_str());
    soundtrack.clear();
  }
  // Asked for a video, the capture is one: no ffmpeg is a failure, not a capture without it.
  if (std::string error; !ffmpeg.Start(FfmpegArguments(cl, width, height, soundtrack), error)) {
    std::fprintf(stderr, "orvane: --capture-video needs ffmpeg: %s\n", error.c_str());
    return false;
  }
  return true;
}

bool App::RunCapture() {
  const CommandLine& cl = _commandLine;
  if (const int jobs = CaptureJobs(); jobs > 1) return RunParallelCapture(jobs);
  // A span's process has no use once the capture that started it is gone.
  if (cl.spanFirst >= 0) platform::StopWhenParentEnds();
  const bool pictures = !cl.captureDir.empty();
  // Made before start-up by the program's entry; again here for any other caller.
  if (std::string error; pictures && !PrepareCaptureDir(cl.captureDir, error)) {
    std::fprintf(stderr, "orvane: %s\n", error.c_str());
    return false;
  }
  SwapChainRecord* swapChain = g_Graphics->DefaultSwapChain();
  const uint32_t width = swapChain->width, height = swapChain->height;

  platform::ProgramPipe ffmpeg;
  const bool video = !cl.captureVideo.empty();
  if (video && !StartVideo(width, height, ffmpeg)) return false;

  // PNG compression is the slow part; the workers share it. The pipe takes the frames as they are.
  // A span numbers its frames as the whole capture does, and each file appears whole, under its
  // final name, for the parent that joins the spans (see parallel_capture.cpp).
  const bool span = cl.spanFirst >= 0;
  const int64_t firstIndex = span ? cl.spanFirst : 0;
  const bool spool = span && !cl.spanSpool.empty();
  auto put = [&](const std::string& path, const void* bytes, size_t size) {
    return span ? WriteFileWhole(path, bytes, size) : WriteFile(path, bytes, size);
  };
  auto encode = [&](CaptureFrame& frame) -> std::string {
    if (!pictures) return {};
    if (!gpu::EncodePng(frame.pixels.data(), width, height, frame.encoded)) {
      return "cannot encode " + FramePath(cl.captureDir, firstIndex + frame.index);
    }
    return {};
  };
  auto write = [&](CaptureFrame& frame) -> std::string {
    const int64_t index = firstIndex + frame.index;
    if (pictures && !put(FramePath(cl.captureDir, index), frame.encoded.data(), frame.encoded.size())) {
      return "cannot write " + FramePath(cl.captureDir, index) + " (" + std::strerror(errno) + ")";
    }
    if (spool && !put(SpoolFramePath(cl.spanSpool, index), frame.pixels.data(), cl.spanRaw ? frame.pixels.size() : 0)) {
      return "cannot write " + SpoolFramePath(cl.spanSpool, index) + " (" + std::strerror(errno) + ")";
    }
    if (video && !ffmpeg.Write(frame.pixels.data(), frame.pixels.size())) {
      return "ffmpeg stopped taking frames for " + cl.captureVideo;
    }
    return {};
  };
  const int encoders = pictures ? int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)) : 1;
  OrderedWriter writer(encoders, FRAMES_IN_FLIGHT, encode, write);

  ManualCounter counter;
  g_DemoEngine->SetCounterSource(&counter);
  StartTimeline();
  if (cl.fromSeconds > 0) g_DemoEngine->Seek(SecondsToTicks(cl.fromSeconds));
  const int64_t end = cl.toSeconds >= 0 ? SecondsToTicks(cl.toSeconds) : INT64_MAX;
  const int64_t framesToRender = FramesToRender(cl, *g_DemoEngine);
  // A span's process is silent: the parent shows the one line for the whole capture.
  ProgressLine progress(stderr, platform::IsTerminal(stderr));
  const bool showProgress = !span;

  GraphicsContext* context = g_Graphics->GetGraphicsContext();
  gpu::SwapChain* chain = swapChain->_swapChain;
  const float clearColor[4] = {0, 0, 0, 0};
  std::vector<uint8_t> pixels;
  // Hands the oldest frame read back to the writer; false when it cannot be read or written.
  auto passOn = [&]() {
    if (!chain->TakeReadBack(pixels)) {
      std::fprintf(stderr, "orvane: cannot read the back buffer\n");
      return false;
    }
    return writer.Push(std::move(pixels));
  };
  bool ok = true;
  const int64_t loopStart = platform::PerformanceCounter();
  // A span plays the frames before its own as the whole capture plays them, updates, fixed steps
  // and all, on the same frame times, without drawing them: so it starts from the state the whole
  // run has there, and its frames are that run's.
  int64_t frame = 0;
  for (; span && frame < cl.spanFirst; ++frame) {
    counter.SetFrame(frame, cl.captureFps);
    if (g_DemoEngine->IsFinished() || g_DemoEngine->Pos() > end) break;
    if (platform::StopSignal() != 0) break;
    ScratchReset();
    if (_sync) _sync->Frame(*g_DemoEngine, platform::PerformanceCounter());
    g_DemoEngine->SetDrawing(false);
    g_DemoEngine->Tick();
    g_DemoEngine->SetDrawing(true);
  }
  const int64_t spanEnd = span && cl.spanEnd >= 0 ? cl.spanEnd : INT64_MAX;
  for (; ok && frame < spanEnd; ++frame) {
    counter.SetFrame(frame, cl.captureFps);
    if (g_DemoEngine->IsFinished() || g_DemoEngine->Pos() > end) break;
    // A stop request ends the capture between frames: every frame rendered is still written, and
    // the video is finished with them.
    if (platform::StopSignal() != 0) {
      progress.End();
      std::fprintf(stderr, "orvane: stopped by signal %d after %lld frames\n", platform::StopSignal(),
                   static_cast<long long>(frame));
      break;
    }
    ScratchReset();
    const int64_t start = platform::PerformanceCounter();
    if (_sync) _sync->Frame(*g_DemoEngine, start);  // the archive's keys at this frame's row
    context->SetSwapChain(g_Graphics->DefaultSwapChainHandle(), clearColor);
    g_DemoEngine->Tick();
    if (!chain->StartReadBack()) {
      std::fprintf(stderr, "orvane: cannot read the back buffer\n");
      ok = false;
      break;
    }
    _stats.Write(frame, *g_DemoEngine, g_DemoEngine->_demoTimer.previous, platform::PerformanceCounter() - start);
    if (_live) _live->Poll(platform::PerformanceCounter());
    // The frame from two ticks ago is done by now: taking it does not wait for the GPU.
    if (chain->PendingReadBacks() == gpu::SwapChain::READ_BACK_SLOTS) ok = passOn();
    const int64_t now = platform::PerformanceCounter();
    if (showProgress) {
      const double demoSeconds = platform::CounterSeconds(g_DemoEngine->_demoTimer.previous);
      progress.Update(
          ProgressText(frame + 1, framesToRender, demoSeconds, platform::CounterSeconds(now - loopStart)),
          platform::CounterSeconds(now));
    }
  }
  while (ok && chain->PendingReadBacks() > 0) ok = passOn();
  progress.End();
  g_DemoEngine->SetCounterSource(nullptr);

  if (!writer.Finish()) {
    std::fprintf(stderr, "orvane: %s\n", writer.Error().c_str());
    ok = false;
  }
  if (video) {
    if (const int status = ffmpeg.Close(); status != 0) {
      std::fprintf(stderr, "orvane: ffmpeg failed (exit %d) making %s\n", status, cl.captureVideo.c_str());
      ok = false;
    }
  }
  if (!ok) return false;
  if (span) return platform::StopSignal() == 0;
  const double seconds = platform::CounterSeconds(platform::PerformanceCounter() - loopStart);
  std::printf("orvane: %lld frames written to %s in %.2f s (%.2f frames per second)\n",
              static_cast<long long>(frame), CaptureDestination(cl).c_str(), seconds,
              seconds > 0 ? double(frame) / seconds : 0.0);
  return true;
}

}  // namespace kelv
