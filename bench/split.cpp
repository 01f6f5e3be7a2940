// Split effect figures: generating the tube paths at start-up, and one frame of tube growth,
// particle update and particle upload late in the effect, when the tubes and their particle
// trails are longest.

#include <benchmark/benchmark.h>

#include <vector>

#include "effects/split_tubes.hpp"

namespace kelv {
namespace {

constexpr float SPEED_MEAN = 0.4f;  // as the shipped blackboard
constexpr double FRAME = 1.0 / 60.0;
constexpr double EFFECT_LENGTH = 28.0;  // seconds on the timeline

UpdateState Frame(double seconds) {
  UpdateState state;
  state.localTime = int64_t(seconds * double(COUNTER_FREQUENCY));
  state.globalTime = state.localTime;
  state.delta = int64_t(FRAME * double(COUNTER_FREQUENCY));
  return state;
}

void BM_GenerateTubes(benchmark::State& state) {
  TubeSystem tubes;
  for (auto _ : state) {
    tubes.GenerateTubes(SPEED_MEAN);
    benchmark::DoNotOptimize(tubes._tubes.back().rings.data());
  }
  state.counters["points/s"] = benchmark::Counter(TUBE_PATH_POINTS, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GenerateTubes)->Unit(benchmark::kMillisecond);

void BM_LateFrame(benchmark::State& state) {
  TubeSystem tubes;
  tubes.GenerateTubes(SPEED_MEAN);
  const std::vector<vec4> ambient = CreateAmbientParticles();
  // Play the effect at 60 frames a second up to its end.
  double t = 0.0;
  for (; t < EFFECT_LENGTH; t += FRAME) {
    tubes.UpdateTubeParticles(Frame(t));
    tubes.GrowTubes(float(t));
  }
  std::vector<ParticleVertex> upload(static_cast<size_t>(MAX_PARTICLE_VERTICES));
  int32_t particles = 0;
  for (auto _ : state) {
    tubes.UpdateTubeParticles(Frame(t));
    tubes.GrowTubes(float(t));
    particles = tubes.WriteParticles(upload.data(), MAX_PARTICLE_VERTICES, ambient);
    benchmark::DoNotOptimize(upload.data());
    t += FRAME;
  }
  state.counters["particles"] = double(particles);
  state.counters["mesh vertices"] = double(tubes.PermanentVertexCount());
}
BENCHMARK(BM_LateFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelv
