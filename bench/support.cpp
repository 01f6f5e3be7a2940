// Support library figures: filling the random tables at start-up, the fast sine/cosine against the
// C library, gradient noise, and what the scheduler costs and gains on 10 000 small tasks.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "support/math.hpp"
#include "support/random.hpp"
#include "support/scheduler.hpp"

namespace kelv {
namespace {

void BM_FillRandomTables(benchmark::State& state) {
  auto tables = std::make_unique<RandomTables>();
  for (auto _ : state) {
    FillRandomTables(*tables);
    benchmark::DoNotOptimize(tables->integers[RANDOM_TABLE_SIZE - 1]);
  }
  state.counters["draws/s"] = benchmark::Counter(double(RANDOM_TABLE_SIZE) * 202, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FillRandomTables)->Unit(benchmark::kMillisecond);

std::vector<float> Angles() {
  std::vector<float> angles(4096);
  for (size_t i = 0; i < angles.size(); ++i) angles[i] = (float(i) - 2048.0f) * 0.01f;  // about +-3 turns
  return angles;
}

void BM_ScalarSinCos(benchmark::State& state) {
  const std::vector<float> angles = Angles();
  for (auto _ : state) {
    float sum = 0;
    for (float a : angles) {
      float s, c;
      ScalarSinCos(a, &s, &c);
      sum += s + c;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(angles.size()));
}
BENCHMARK(BM_ScalarSinCos);

void BM_StdSinCos(benchmark::State& state) {
  const std::vector<float> angles = Angles();
  for (auto _ : state) {
    float sum = 0;
    for (float a : angles) sum += std::sin(a) + std::cos(a);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(angles.size()));
}
BENCHMARK(BM_StdSinCos);

void BM_Noise2(benchmark::State& state) {
  static const bool initialised = (InitNoise(), true);
  (void)initialised;
  for (auto _ : state) {
    float sum = 0;
    for (int32_t y = 0; y < 64; ++y) {
      for (int32_t x = 0; x < 64; ++x) sum += Noise2(float(x) * 0.173f, float(y) * 0.219f);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 64 * 64);
}
BENCHMARK(BM_Noise2);

// A small task: a few hundred floating-point operations written to its own output.
struct TinyJob {
  float seed;
  int32_t work;
  float* out;
};

void RunTinyJob(void* data) {
  const TinyJob& job = *static_cast<TinyJob*>(data);
  float v = job.seed;
  for (int32_t i = 0; i < job.work; ++i) v = v * 0.999f + 0.5f;
  *job.out = v;
}

constexpr int32_t TASKS = 10000;

// 10 000 tasks through the scheduler (all hardware threads, the main thread helping while it
// waits), against the same calls in a loop on one thread. The argument is the work per task.
void BM_SchedulerTasks(benchmark::State& state) {
  static Scheduler* scheduler = [] {
    auto* s = new Scheduler();
    s->Start(std::thread::hardware_concurrency());
    return s;
  }();
  std::vector<float> out(TASKS);
  std::vector<TaskHandle> handles(TASKS);
  for (auto _ : state) {
    for (int32_t i = 0; i < TASKS; ++i) {
      Task* task = scheduler->AllocTask();
      task->function = &RunTinyJob;
      *TaskData<TinyJob>(task) = {float(i), int32_t(state.range(0)), &out[i]};
      handles[i] = scheduler->AddTask(task);
    }
    scheduler->Wait(handles.data(), TASKS);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * TASKS);
  state.counters["threads"] = double(scheduler->WorkerCount() + 1);
}
BENCHMARK(BM_SchedulerTasks)->Arg(16)->Arg(256)->Arg(4096)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_OneThreadTasks(benchmark::State& state) {
  std::vector<float> out(TASKS);
  for (auto _ : state) {
    for (int32_t i = 0; i < TASKS; ++i) {
      TinyJob job{float(i), int32_t(state.range(0)), &out[i]};
      RunTinyJob(&job);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * TASKS);
}
BENCHMARK(BM_OneThreadTasks)->Arg(16)->Arg(256)->Arg(4096)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace kelv
