// The demo engine's per-frame cost with a full timeline of idle effects, and the soundtrack's
// decode-at-open and seek on a track of typical length.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/demo_engine.hpp"
#include "platform/audio/audio.hpp"

namespace kelv {
namespace {

namespace fs = std::filesystem;

class IdleEffect : public BaseEffect {
 public:
  using BaseEffect::BaseEffect;
  const char* FactoryName() const override { return "idle"; }
};

// One frame at 60 fps of a timeline of 32 effects, all active: fixed steps, updates, renders and
// 32 free-flying cameras.
void BM_TickIdleEffects(benchmark::State& state) {
  DemoEngine engine;
  ManualCounter counter;
  engine.SetCounterSource(&counter);
  for (uint32_t i = 0; i < 32; ++i) {
    engine.AddEffect(new IdleEffect("idle", "", i + 1), 0, 3600 * COUNTER_FREQUENCY);
  }
  engine.ResetTimeline();
  engine.Start();
  int64_t frame = 0;
  for (auto _ : state) {
    counter.SetFrame(++frame, 60);
    engine.Tick();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickIdleEffects);

// Three minutes of stereo Ogg Vorbis at 44100 Hz: a chord with a slow sweep, so the encoder has
// real work, written once per run.
const std::string& ThreeMinuteTrack() {
  static const std::string path = [] {
    const fs::path p = fs::temp_directory_path() / ("orvane_bench_track_" + std::to_string(::getpid()) + ".ogg");
    SF_INFO info = {};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    const int64_t frames = 180 * 44100;
    std::vector<float> block(2 * 4410);
    for (int64_t at = 0; at < frames; at += 4410) {
      for (int64_t i = 0; i < 4410; ++i) {
        const double t = double(at + i) / 44100.0;
        const float v = float(0.2 * std::sin(2 * M_PI * 220 * t) + 0.1 * std::sin(2 * M_PI * (330 + 50 * std::sin(t)) * t));
        block[size_t(2 * i)] = v;
        block[size_t(2 * i + 1)] = -v;
      }
      sf_writef_float(f, block.data(), 4410);
    }
    sf_close(f);
    std::atexit([] { fs::remove(fs::temp_directory_path() / ("orvane_bench_track_" + std::to_string(::getpid()) + ".ogg")); });
    return p.string();
  }();
  return path;
}

// The output without a device: streams decode and seek exactly as with one.
struct SilentOutput {
  SilentOutput() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::BASS_Init(-1, 44100, 0, nullptr, nullptr);
  }
  ~SilentOutput() { platform::BASS_Free(); }
};

void BM_DecodeThreeMinuteOgg(benchmark::State& state) {
  const std::string& track = ThreeMinuteTrack();
  SilentOutput output;
  for (auto _ : state) {
    const platform::HSTREAM s = platform::BASS_StreamCreateFile(false, track.c_str(), 0, 0, platform::BASS_STREAM_PRESCAN);
    benchmark::DoNotOptimize(s);
    platform::BASS_StreamFree(s);
  }
}
BENCHMARK(BM_DecodeThreeMinuteOgg)->Unit(benchmark::kMillisecond)->Iterations(3);

// A seek as the engine makes it: demo ticks to whole milliseconds, to bytes, set.
void BM_SeekThreeMinuteOgg(benchmark::State& state) {
  const std::string& track = ThreeMinuteTrack();
  SilentOutput output;
  const platform::HSTREAM s = platform::BASS_StreamCreateFile(false, track.c_str(), 0, 0, platform::BASS_STREAM_PRESCAN);
  platform::BASS_ChannelPlay(s, false);
  int64_t t = 0;
  for (auto _ : state) {
    t = (t + 7919 * COUNTER_FREQUENCY / 1000) % (180 * COUNTER_FREQUENCY);
    const platform::QWORD pos = platform::BASS_ChannelSeconds2Bytes(s, TicksToWholeMilliseconds(t));
    platform::BASS_ChannelSetPosition(s, pos, platform::BASS_POS_BYTE);
  }
  platform::BASS_StreamFree(s);
}
BENCHMARK(BM_SeekThreeMinuteOgg);

}  // namespace
}  // namespace kelv
