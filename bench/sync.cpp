// Sync-track costs an editor can drive up: a frame's worth of keys (the client reads at most
// SyncClient::MOST_BYTES_A_FRAME of commands a frame) put into a track that holds nearly its most,
// on descending rows so that each goes first and moves every key after it; and reading a track list
// of 100,000 names, each checked against the names before it. Items per second is keys resp. lines.
#include <benchmark/benchmark.h>

#include <string>

#include "core/log.hpp"
#include "sync/sync_client.hpp"
#include "sync/track.hpp"
#include "sync/track_list.hpp"

namespace {

using namespace kelv;

constexpr size_t KEYS_A_FRAME = SyncClient::MOST_BYTES_A_FRAME / 14;  // a SET_KEY is 14 bytes

// The worst frame: the track full up to a frame's keys, each new key on a row before all the others.
void BM_WorstFrameOfKeys(benchmark::State& state) {
  const uint32_t held = uint32_t(MOST_KEYS_A_TRACK - KEYS_A_FRAME);
  SyncTrack start{"t", {}};
  for (uint32_t i = 0; i < held; ++i) start.keys.push_back({uint32_t(KEYS_A_FRAME + i), float(i), Interpolation::LINEAR});
  for (auto _ : state) {
    state.PauseTiming();
    SyncTrack track = start;
    state.ResumeTiming();
    for (uint32_t row = uint32_t(KEYS_A_FRAME); row-- > 0;) track.SetKey({row, 1.0f, Interpolation::STEP});
    benchmark::DoNotOptimize(track.keys.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(KEYS_A_FRAME));
}
BENCHMARK(BM_WorstFrameOfKeys)->Unit(benchmark::kMillisecond);

class Quiet : public LogSink {
 public:
  void Log(const LogEntry&) override {}
};

void BM_ReadLongTrackList(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "fx.track" + std::to_string(i) + "\n";
  Quiet quiet;
  for (auto _ : state) benchmark::DoNotOptimize(ReadTrackList(text, "tracks.txt"));
  state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(BM_ReadLongTrackList)->Unit(benchmark::kMillisecond);

}  // namespace
