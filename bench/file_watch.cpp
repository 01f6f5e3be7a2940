// What live tuning's check for saved files costs a frame when nothing changed, the usual case: the
// kernel's change notification (one read that finds the queue empty) against a poll of every
// file's modification time (one stat per file), over the folders --live watches in this checkout.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/system/file_watch.hpp"

namespace {

using kelv::platform::FileWatch;

const std::vector<std::string> FOLDERS = {ORVANE_DATA_DIR, ORVANE_DATA_DIR "/blackboard", ORVANE_DATA_DIR "/shaders"};

void BM_QuietFrame(benchmark::State& state, FileWatch::Method method) {
  FileWatch watch;
  if (!watch.Open(FOLDERS, method) || watch.UsedMethod() != method) {
    state.SkipWithError("cannot watch the data folders this way");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(watch.TakeChanged());
}
BENCHMARK_CAPTURE(BM_QuietFrame, notify, FileWatch::Method::Notify);
BENCHMARK_CAPTURE(BM_QuietFrame, poll, FileWatch::Method::Poll);

}  // namespace
