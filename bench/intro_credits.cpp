// The intro's and the credits' CPU work per frame at their configured particle counts: the intro's
// ring tasks and vertex copies through the scheduler, and one credits update of the whole wave.
// The counts are read from the production's own data files in the source tree.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "blackboard/blackboard.hpp"
#include "core/scratch.hpp"
#include "effects/credits.hpp"
#include "effects/intro.hpp"
#include "parser/settings_reader.hpp"
#include "support/scheduler.hpp"

namespace kelv {
namespace {

std::string DataFile(const std::string& relative) {
  const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path().parent_path();
  std::ifstream in(root / "data" / relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A scheduler with the machine's workers, as the demo runs one.
struct SchedulerScope {
  SchedulerScope() {
    ScratchInit();
    scheduler = std::make_unique<Scheduler>();
    scheduler->Start(std::max(1u, std::thread::hardware_concurrency()));
    g_Scheduler = scheduler.get();
  }
  ~SchedulerScope() { g_Scheduler = nullptr; }
  std::unique_ptr<Scheduler> scheduler;
};

void BM_IntroRingTasksAndCopies(benchmark::State& state) {
  SchedulerScope scope;
  const IntroSettings settings = parser::ReadSettingsText<IntroSettings>(DataFile("archive/config/intro.gb"));
  const int32_t perRing = ParticlesPerRing(settings.num_particles, INTRO_RINGS);
  std::vector<RadialEmitter> rings(INTRO_RINGS);
  for (int32_t k = 0; k < INTRO_RINGS; ++k) rings[size_t(k)].Create(INTRO_RING_SPACING * float(k + 1), perRing);
  std::vector<vec4> slice(MAX_NUM_PARTICLES);
  for (auto _ : state) {
    ScratchReset();
    UpdateRings(rings.data(), INTRO_RINGS, 1.0f / 60.0f);
    benchmark::DoNotOptimize(CopyRingsToSlice(rings.data(), INTRO_RINGS, slice.data()));
  }
  state.counters["particles"] = double(perRing * INTRO_RINGS);
}
BENCHMARK(BM_IntroRingTasksAndCopies)->Unit(benchmark::kMicrosecond);

void BM_CreditsUpdate(benchmark::State& state) {
  Blackboard blackboard;
  blackboard.LoadFromMemory(DataFile("blackboard/60_credits.bb"), nullptr);
  g_Blackboard = &blackboard;
  Credits credits("credits", "config/credits.gb", 1);
  credits.ResetParticles();
  UpdateState update;
  update.delta = COUNTER_FREQUENCY / 60;
  for (auto _ : state) {
    update.localTime += update.delta;
    update.globalTime += update.delta;
    credits.Update(update);
    benchmark::DoNotOptimize(credits._particleVerts.data());
  }
  state.counters["particles"] = double(credits._numParticles);
  g_Blackboard = nullptr;
}
BENCHMARK(BM_CreditsUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelv
