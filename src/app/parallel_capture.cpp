// A capture cut into spans of frames, each rendered by a copy of this program at the same time,
// joined in frame order into the one folder and the one video a single process would make.
//
// A span's process plays every frame before its first as the whole capture plays it (updates,
// fixed steps and what rendering leaves for later frames, on the same frame times) without drawing,
// then renders its own frames: so each frame is the whole capture's, byte for byte. Its PNGs go
// straight into the capture's folder; for a video it leaves each frame raw in a spool folder, and
// this process feeds them to the one ffmpeg in order and deletes them. Every file appears whole
// under its final name, so a file that exists is a frame that is done.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/capture_files.hpp"
#include "app/kelv.hpp"
#include "app/parallel_capture.hpp"
#include "capture/progress_line.hpp"
#include "engine/demo_engine.hpp"
#include "graphics/graphics.hpp"
#include "platform/system/child_process.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/file_system.hpp"
#include "platform/system/process_memory.hpp"
#include "platform/system/program_pipe.hpp"
#include "platform/system/stop_signal.hpp"
#include "platform/system/utf8_path.hpp"

namespace kelv {

namespace fs = std::filesystem;

namespace {

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The frame's milliseconds of rendering at 640x360 on llvmpipe, by effect (medians from the timing
// report), and of playing it without drawing; what an effect not named here costs.
struct EffectCost {
  const char* factory;
  double render;
  double unseen;
};
constexpr EffectCost EFFECT_COSTS[] = {{"intro", 44, 0.2},  {"landscape", 132, 5}, {"plexus", 13, 0.3},
                                       {"tunnel", 34, 0.5}, {"split", 20, 0.2},    {"credits", 26, 0.2}};
constexpr EffectCost UNKNOWN_COST = {"", 40, 1};

// A process's start-up and warm-up, in the same milliseconds.
constexpr double PROCESS_COST = 1500;

struct FrameCosts {
  std::vector<double> render, unseen;
};

// Each frame's costs, by the effect the timeline shows in it.
FrameCosts EstimateFrameCosts(const CommandLine& cl, const DemoEngine& engine) {
  const int64_t frames = FramesToRender(cl, engine);
  FrameCosts costs;
  costs.render.resize(size_t(frames));
  costs.unseen.resize(size_t(frames));
  const int64_t from = SecondsToTicks(cl.fromSeconds);
  for (int64_t k = 0; k < frames; ++k) {
    const int64_t t = from + ManualCounter::FrameTicks(k, cl.captureFps);
    EffectCost cost = {"", 1, 0.1};  // between effects
    for (const BaseEffect* effect : engine._effects) {
      if (t < effect->_startTime || t > effect->_endTime) continue;
      cost = UNKNOWN_COST;
      for (const EffectCost& known : EFFECT_COSTS)
        if (effect->FactoryName() == std::string(known.factory)) cost = known;
      break;
    }
    costs.render[size_t(k)] = cost.render;
    costs.unseen[size_t(k)] = cost.unseen;
  }
  return costs;
}

}  // namespace

std::vector<Span> CutIntoSpans(const std::vector<double>& render, const std::vector<double>& unseen, int spans,
                               double processCost) {
  const int64_t frames = int64_t(render.size());
  std::vector<Span> out;
  if (frames == 0) return out;
  spans = int(std::clamp<int64_t>(spans, 1, frames));
  // Prefix sums: a span [first, end) costs its process, the frames before it unseen, its own drawn.
  std::vector<double> drawn(size_t(frames) + 1, 0.0), played(size_t(frames) + 1, 0.0);
  for (int64_t k = 0; k < frames; ++k) {
    drawn[size_t(k) + 1] = drawn[size_t(k)] + render[size_t(k)];
    played[size_t(k) + 1] = played[size_t(k)] + unseen[size_t(k)];
  }
  auto cost = [&](int64_t first, int64_t end) {
    return processCost + played[size_t(first)] + drawn[size_t(end)] - drawn[size_t(first)];
  };
  // Each span as long as fits under the limit: the fewest spans it needs.
  auto cut = [&](double limit, std::vector<Span>* result) {
    int64_t first = 0;
    int count = 0;
    while (first < frames) {
      int64_t end = first + 1;
      while (end < frames && cost(first, end + 1) <= limit) ++end;
      if (result) result->push_back({first, end});
      first = end;
      ++count;
    }
    return count;
  };
  // The smallest limit that needs no more than the spans asked for.
  double low = 0.0, high = cost(0, frames);
  for (int step = 0; step < 60; ++step) {
    const double middle = 0.5 * (low + high);
    (cut(middle, nullptr) <= spans ? high : low) = middle;
  }
  cut(high, &out);
  return out;
}

int DefaultJobs(uint64_t availableBytes, uint64_t bytesPerJob, unsigned cores) {
  const uint64_t byMemory = bytesPerJob > 0 ? availableBytes / bytesPerJob : cores;
  return int(std::clamp<uint64_t>(std::min<uint64_t>(cores, byMemory), 1, MAX_JOBS));
}

std::vector<std::string> SpanArguments(const CommandLine& cl, const std::string& program, const Span& span,
                                       bool last, const std::string& spool, bool rawFrames) {
  std::vector<std::string> args = {program, "--size", std::to_string(cl.width) + "x" + std::to_string(cl.height),
                                   "--fps", std::to_string(cl.captureFps), "--from", Number(cl.fromSeconds)};
  if (cl.toSeconds >= 0) args.insert(args.end(), {"--to", Number(cl.toSeconds)});
  if (!cl.captureDir.empty()) args.insert(args.end(), {"--capture", cl.captureDir});
  if (cl.checkFinite) args.push_back("--check-finite");
  args.insert(args.end(), {"--span", std::to_string(span.first), last ? "-1" : std::to_string(span.end),
                           "--span-spool", spool});
  if (rawFrames) args.push_back("--span-raw");
  return args;
}

int App::CaptureJobs() const {
  const CommandLine& cl = _commandLine;
  if (cl.spanFirst >= 0 || cl.jobs == 1) return 1;
  const bool asked = cl.jobs > 1;
  auto serial = [&](const char* why) {
    if (asked) std::fprintf(stderr, "orvane: --jobs %d: %s; the capture renders in this one process\n", cl.jobs, why);
    return 1;
  };
  if (!platform::ChildProcess::Supported()) return serial("parallel captures are not available on this system");
  if (!cl.statsFile.empty()) return serial("--stats times the frames of one process");
  if (_live) return serial("--live tunes the one process that plays");
  const size_t frameBytes = size_t(cl.width) * size_t(cl.height) * 4;
  const int64_t frames = FramesToRender(cl, *g_DemoEngine);
  int jobs = cl.jobs;
  if (jobs == 0) {
    // What one process holds after start-up, and its frame's targets and read-back copies.
    platform::ProcessMemory memory;
    const uint64_t held = platform::GetProcessMemory(&memory) ? memory.peakResidentBytes : uint64_t(1) << 30;
    const uint64_t perJob = held + 32 * frameBytes + (uint64_t(128) << 20);
    jobs = DefaultJobs(platform::AvailableMemoryBytes(), perJob, platform::UsableCores());
  }
  jobs = int(std::min<int64_t>(jobs, frames));
  // Left to decide, a span must render for a few times what its process takes to start, or more
  // processes would cost more than they save (and a short capture would start dozens for nothing).
  if (cl.jobs == 0) {
    const FrameCosts costs = EstimateFrameCosts(cl, *g_DemoEngine);
    double total = 0;
    for (const double cost : costs.render) total += cost;
    jobs = std::min(jobs, int(total / (3 * PROCESS_COST)));
  }
  if (jobs <= 1) return 1;
  // Frames wait raw in the temporary folder until their turn in the video: at worst nearly all.
  if (!cl.captureVideo.empty()) {
    std::error_code error;
    const fs::space_info space = fs::space(fs::temp_directory_path(error), error);
    const uint64_t needed = uint64_t(frames) * frameBytes;
    if (error || space.available < needed) {
      if (asked || cl.jobs == 0) {
        std::fprintf(stderr,
                     "orvane: a parallel video needs %.1f GiB free in the temporary folder for frames waiting "
                     "their turn, which it lacks; the capture renders in this one process\n",
                     double(needed) / double(uint64_t(1) << 30));
      }
      return 1;
    }
  }
  return jobs;
}

bool App::RunParallelCapture(int jobs) {
  const CommandLine& cl = _commandLine;
  const bool video = !cl.captureVideo.empty();
  const uint32_t width = uint32_t(cl.width), height = uint32_t(cl.height);
  const size_t frameBytes = size_t(width) * height * 4;

  const FrameCosts costs = EstimateFrameCosts(cl, *g_DemoEngine);
  const int64_t frames = int64_t(costs.render.size());
  const int64_t from = SecondsToTicks(cl.fromSeconds);
  const std::vector<Span> spans = CutIntoSpans(costs.render, costs.unseen, jobs, PROCESS_COST);

  // Every span leaves a mark for each frame it has written in this folder (the raw frame itself
  // for a video), which this process takes in order and deletes.
  std::error_code error;
  const fs::path temp = fs::temp_directory_path(error);
  const std::string spool =
      platform::Utf8FromPath(temp / ("orvane-spans-" + std::to_string(platform::ProcessId())));
  fs::remove_all(platform::PathFromUtf8(spool), error);
  if (!fs::create_directories(platform::PathFromUtf8(spool), error)) {
    std::fprintf(stderr, "orvane: cannot make the folder %s for the spans (%s)\n", spool.c_str(),
                 error.message().c_str());
    return false;
  }
  struct RemoveSpool {
    std::string path;
    ~RemoveSpool() {
      std::error_code ignored;
      fs::remove_all(platform::PathFromUtf8(path), ignored);
    }
  } removeSpool{spool};

  platform::ProgramPipe ffmpeg;
  if (video && !StartVideo(width, height, ffmpeg)) return false;

  const int64_t loopStart = platform::PerformanceCounter();
  std::vector<platform::ChildProcess> processes(spans.size());
  for (size_t s = 0; s < spans.size(); ++s) {
    std::string why;
    const bool last = s + 1 == spans.size();
    if (!processes[s].Start(SpanArguments(cl, platform::ProgramPath(), spans[s], last, spool, video), why)) {
      std::fprintf(stderr, "orvane: %s\n", why.c_str());
      for (platform::ChildProcess& started : processes) started.Stop();
      ffmpeg.Close();
      return false;
    }
  }
  std::string firsts;
  for (const Span& span : spans) firsts += (firsts.empty() ? "" : ", ") + std::to_string(span.first);
  std::fprintf(stderr, "orvane: %zu spans of the capture rendered at once, from frames %s\n", spans.size(),
               firsts.c_str());

  ProgressLine progress(stderr, platform::IsTerminal(stderr));
  std::vector<int64_t> next(spans.size());  // each span's first frame not yet seen done
  for (size_t s = 0; s < spans.size(); ++s) next[s] = spans[s].first;
  auto done = [&](int64_t index) { return platform::FileExists(SpoolFramePath(spool, index).c_str()); };
  std::vector<uint8_t> pixels(frameBytes);
  bool ok = true;
  int64_t joined = 0;  // frames handed on in order
  size_t current = 0;  // the span frame `joined` belongs to
  bool ended = false;  // the last frame is joined, or the timeline ended before the frames counted
  int status = 0;
  // Hands frame `joined`, which a span has finished, to ffmpeg and takes it out of the spool.
  auto joinNext = [&] {
    const std::string path = SpoolFramePath(spool, joined);
    if (video) {
      FILE* file = platform::OpenFile(path, "rb");
      const bool read = file && std::fread(pixels.data(), 1, frameBytes, file) == frameBytes;
      if (file) std::fclose(file);
      if (!read || !ffmpeg.Write(pixels.data(), frameBytes)) {
        std::fprintf(stderr, "orvane: %s\n", read ? ("ffmpeg stopped taking frames for " + cl.captureVideo).c_str()
                                                  : ("cannot read the span's frame " + path).c_str());
        ok = false;
      }
    }
    fs::remove(platform::PathFromUtf8(path), error);
    ++joined;
  };
  while (ok && !ended && current < spans.size()) {
    if (platform::StopSignal() != 0) break;
    bool moved = false;
    // The spans' progress, for the line: each writes its frames in order.
    for (size_t s = current; s < spans.size(); ++s)
      while ((s + 1 == spans.size() || next[s] < spans[s].end) && done(next[s])) ++next[s];
    // The frames that are done, in order, to ffmpeg.
    while (ok && joined < next[current]) {
      joinNext();
      moved = true;
    }
    const bool last = current + 1 == spans.size();
    if (!last && joined >= spans[current].end) {
      ++current;
      continue;
    }
    if (processes[current].Exited(&status) && !done(joined)) {
      if (status != 0) {
        std::fprintf(stderr, "orvane: the span of frames %lld to %lld failed (exit %d)\n",
                     static_cast<long long>(spans[current].first), static_cast<long long>(spans[current].end - 1),
                     status);
        ok = false;
      }
      ended = true;  // a span that ends early ends where the timeline does
    }
    int64_t seen = 0;
    for (size_t s = 0; s < spans.size(); ++s) seen += next[s] - spans[s].first;
    const int64_t now = platform::PerformanceCounter();
    const double demoSeconds =
        platform::CounterSeconds(from + ManualCounter::FrameTicks(joined, cl.captureFps));
    progress.Update(ProgressText(seen, frames, demoSeconds, platform::CounterSeconds(now - loopStart)),
                    platform::CounterSeconds(now));
    if (!moved) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  progress.End();
  const int stop = platform::StopSignal();
  if (stop != 0) {
    // Ctrl+C reached every span too: give them the time to end between two frames on their own.
    for (int wait = 0; wait < 500; ++wait) {
      bool all = true;
      for (platform::ChildProcess& process : processes) all = process.Exited(&status) && all;
      if (all) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (!ok || stop != 0) {
    for (platform::ChildProcess& process : processes) process.Stop();
  }
  // What was rendered before the stop, in order and without a gap, is kept, as one process keeps
  // every frame it finished.
  while (ok && stop != 0 && joined < frames && done(joined)) joinNext();
  for (size_t s = 0; s < processes.size(); ++s) {
    const int exit = processes[s].Wait();
    if (ok && stop == 0 && exit != 0) {
      std::fprintf(stderr, "orvane: the span from frame %lld failed (exit %d)\n",
                   static_cast<long long>(spans[s].first), exit);
      ok = false;
    }
  }
  if (stop != 0 || !ok) {
    // The folder ends where the video does, as a capture in one process leaves them: the frames
    // later spans had made past the first one missing are taken out again.
    int64_t removed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(platform::PathFromUtf8(spool), error)) {
      long long index = -1;
      if (std::sscanf(platform::Utf8FromPath(entry.path().filename()).c_str(), "frame_%lld.rgba", &index) != 1 ||
          index < joined)
        continue;
      if (!cl.captureDir.empty()) removed += fs::remove(platform::PathFromUtf8(FramePath(cl.captureDir, index)), error);
    }
    if (!cl.captureDir.empty()) {
      for (const fs::directory_entry& entry : fs::directory_iterator(platform::PathFromUtf8(cl.captureDir), error)) {
        if (entry.path().extension() == ".part") fs::remove(entry.path(), error);
      }
    }
    if (stop != 0) {
      std::fprintf(stderr, "orvane: stopped by signal %d after %lld frames", stop, static_cast<long long>(joined));
      if (removed > 0) std::fprintf(stderr, " (%lld frames of later spans removed)", static_cast<long long>(removed));
      std::fprintf(stderr, "\n");
    }
  }
  if (video) {
    if (const int status = ffmpeg.Close(); status != 0) {
      std::fprintf(stderr, "orvane: ffmpeg failed (exit %d) making %s\n", status, cl.captureVideo.c_str());
      ok = false;
    }
  }
  if (!ok) return false;
  const double seconds = platform::CounterSeconds(platform::PerformanceCounter() - loopStart);
  std::printf("orvane: %lld frames written to %s in %.2f s (%.2f frames per second, %zu processes)\n",
              static_cast<long long>(joined), CaptureDestination(cl).c_str(), seconds,
              seconds > 0 ? double(joined) / seconds : 0.0, spans.size());
  return true;
}

}  // namespace kelv
