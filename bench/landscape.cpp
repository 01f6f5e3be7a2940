// Landscape figures, each run twice: on the scheduler with the machine's workers, as the demo runs
// it, and as the same work on the calling thread alone (no scheduler: every task body runs inline).
// The ratio of the two real times is the parallel speed-up.
//
// - Terrain streaming for a moving camera: one frame of StreamChunks (select, generate the new
//   chunks, sort, copy the nearest into the vertex buffers), reporting the chunks generated per
//   frame. Two flights: round the flocks' waypoint loop at the flocks' top speed, as the demo's
//   camera flies, and straight ahead over fresh ground at the free camera's Shift speed, which
//   generates chunks every frame.
// - One fixed step of the configured flocks (one task per flock).
//
// Settings and blackboard values are read from the production's data files in the source tree.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "blackboard/blackboard.hpp"
#include "core/scratch.hpp"
#include "effects/landscape.hpp"
#include "effects/terrain.hpp"
#include "support/camera.hpp"
#include "support/math.hpp"
#include "support/random.hpp"
#include "support/scheduler.hpp"

namespace kelv {
namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr float FIXED_STEP = 0.01f;  // the engine's fixed step
constexpr float LOOP_RADIUS = 500.0f;  // the waypoint loop the flocks fly
constexpr float FLOCK_SPEED = 12.0f;   // the configured boids' max_speed, units per second
constexpr float SHIFT_SPEED = 300.0f;  // the free camera with Shift: 5 units a frame at 60 Hz
constexpr float CAMERA_HEIGHT = 20.0f; // above the ground, as the chasing camera flies

// The mode argument of every benchmark. TASKS_ON_ONE_THREAD keeps the task machinery (records,
// queue, waits) without workers, which separates what the tasks cost from what the workers gain.
enum Mode { ONE_THREAD = 0, SCHEDULER = 1, TASKS_ON_ONE_THREAD = 2 };

// The source tree's data folder: found by climbing from the working directory, then from the
// program's own folder (a build directory inside the checkout), so the benchmark runs from anywhere
// there. Empty when neither leads to it.
std::filesystem::path DataRoot() {
  std::error_code error;
  for (std::filesystem::path start : {std::filesystem::current_path(error),
                                      std::filesystem::read_symlink("/proc/self/exe", error).parent_path()}) {
    for (std::filesystem::path dir = start; !dir.empty(); dir = dir.parent_path()) {
      if (std::filesystem::exists(dir / "data/archive/config/landscape.gb", error)) return dir / "data";
      if (dir == dir.parent_path()) break;
    }
  }
  return {};
}

// The text of a data file, or empty when it cannot be read.
std::string DataFile(const std::string& relative) {
  std::ifstream in(DataRoot() / relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process's scheduler, made once as start-up makes it (one thread per hardware thread: the
// workers and the main thread), and one without workers. A one-thread benchmark hides both behind a
// null g_Scheduler for its duration.
class ThreadsScope {
 public:
  explicit ThreadsScope(int64_t mode) {
    static Scheduler* const workers = [] {
      ScratchInit();
      InitNoise();
      g_Scheduler = new Scheduler();
      Scheduler::Create();
      return g_Scheduler;
    }();
    static Scheduler* const alone = [] {
      Scheduler* scheduler = new Scheduler();
      scheduler->Start(1);
      return scheduler;
    }();
    switch (mode) {
      case SCHEDULER:
        g_Scheduler = workers;
        _label = "scheduler with " + std::to_string(workers->HardwareThreads()) + " threads";
        break;
      case TASKS_ON_ONE_THREAD:
        g_Scheduler = alone;
        _label = "tasks without workers";
        break;
      default:
        g_Scheduler = nullptr;
        _label = "one thread";
    }
  }
  ~ThreadsScope() { g_Scheduler = nullptr; }
  const std::string& Label() const { return _label; }

 private:
  std::string _label;
};

// Vertex buffers in memory, the size of the GPU ones.
class MemoryTarget : public TerrainBufferTarget {
 public:
  MemoryTarget()
      : _lower(size_t(MAX_CHUNKS) * Chunk::LOWER_VERTS),
        _upper(size_t(MAX_CHUNKS) * Chunk::UPPER_VERTS),
        _particles(size_t(PARTICLE_VERTICES)) {}
  bool Map(TerrainBuffers* buffers) override {
    *buffers = {_lower.data(), _upper.data(), _particles.data()};
    return true;
  }
  void Unmap() override { benchmark::ClobberMemory(); }

 private:
  std::vector<vec3> _lower, _upper, _particles;
};

// Where the camera is after `seconds` of flight.
using Flight = void (*)(float seconds, Camera& camera);

void AroundTheLoop(float seconds, Camera& camera) {
  const float angle = seconds * FLOCK_SPEED / LOOP_RADIUS;
  const float x = std::sin(angle) * LOOP_RADIUS, z = std::cos(angle) * LOOP_RADIUS;
  camera._pos = {x, GroundHeight(x, z) + CAMERA_HEIGHT, z};
  camera._dir = Normalize(vec3{std::cos(angle), -0.15f, -std::sin(angle)});
}

void StraightAhead(float seconds, Camera& camera) {
  const float x = 0.0f, z = seconds * SHIFT_SPEED;
  camera._pos = {x, GroundHeight(x, z) + CAMERA_HEIGHT, z};
  camera._dir = Normalize(vec3{0.0f, -0.15f, 1.0f});
}

void StreamMovingCamera(benchmark::State& state, Flight flight) {
  ThreadsScope threads(state.range(0));
  auto stream = std::make_unique<TerrainStream>();
  auto target = std::make_unique<MemoryTarget>();
  Camera camera;
  float seconds = 0.0f;
  auto frame = [&] {
    ScratchReset();
    flight(seconds, camera);
    camera.Update(FRAME);
    stream->StreamChunks(camera, *target);
    seconds += FRAME;
  };
  frame();  // the first frame generates everything in view: not a steady frame

  int64_t generated = 0;
  for (auto _ : state) {
    frame();
    generated += stream->_generatedLastFrame;
  }
  state.SetLabel(threads.Label());
  state.counters["generated/frame"] = double(generated) / double(state.iterations());
  state.counters["visible"] = double(stream->_visibleCount);
  state.counters["drawn"] = double(stream->_drawnChunks);
  ScratchReset();
}

// Every run flies the same 10 seconds, so the one-thread and scheduler runs stream the same frames.
constexpr int64_t FLIGHT_FRAMES = 600;

void BM_StreamChunksAroundTheLoop(benchmark::State& state) { StreamMovingCamera(state, AroundTheLoop); }
BENCHMARK(BM_StreamChunksAroundTheLoop)
    ->ArgName("mode")->Arg(SCHEDULER)->Arg(ONE_THREAD)->Arg(TASKS_ON_ONE_THREAD)
    ->Iterations(FLIGHT_FRAMES)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StreamChunksStraightAhead(benchmark::State& state) { StreamMovingCamera(state, StraightAhead); }
BENCHMARK(BM_StreamChunksStraightAhead)
    ->ArgName("mode")->Arg(SCHEDULER)->Arg(ONE_THREAD)->Arg(TASKS_ON_ONE_THREAD)
    ->Iterations(FLIGHT_FRAMES)->Unit(benchmark::kMillisecond)->UseRealTime();

// A jump of 100 km a frame: every chunk in view is new, as in the effect's first frame. This is the
// frame where generation, not copying, dominates.
void FreshGround(float seconds, Camera& camera) {
  const float x = seconds * 60.0f * 100000.0f;
  camera._pos = {x, GroundHeight(x, 0.0f) + CAMERA_HEIGHT, 0.0f};
  camera._dir = Normalize(vec3{0.0f, -0.15f, 1.0f});
}

void BM_StreamChunksFreshGround(benchmark::State& state) { StreamMovingCamera(state, FreshGround); }
BENCHMARK(BM_StreamChunksFreshGround)
    ->ArgName("mode")->Arg(SCHEDULER)->Arg(ONE_THREAD)->Arg(TASKS_ON_ONE_THREAD)
    ->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// The second argument 1 steps the flocks in the fixed order a capture uses (one after another, so
// the random cursor they share draws the same on every run), whatever the scheduler.
void BM_FlockStep(benchmark::State& state) {
  ThreadsScope threads(state.range(0));
  SetFixedDrawOrder(state.range(1) != 0);
  Blackboard blackboard;
  blackboard.LoadFromMemory(DataFile("blackboard/20_landscape.bb"), nullptr);
  g_Blackboard = &blackboard;
  const std::string settings = DataFile("archive/config/landscape.gb");
  if (settings.empty()) {
    state.SkipWithError("data/archive/config/landscape.gb not found: run from inside the checkout");
    g_Blackboard = nullptr;
    return;
  }
  Landscape landscape("landscape", "config/landscape.gb", 1);
  landscape.OnConfigChanged(std::vector<char>(settings.begin(), settings.end()));
  landscape.SetupFlocks();
  // As start-up does: the flocks settle on their path before the effect is shown.
  for (int32_t i = 0; i < 250; ++i) {
    ScratchReset();
    landscape.StepFlocks(FIXED_STEP);
  }

  for (auto _ : state) {
    ScratchReset();
    landscape.StepFlocks(FIXED_STEP);
  }
  benchmark::DoNotOptimize(landscape._flocks[0]->_positions.data());
  state.SetLabel(threads.Label() + (state.range(1) ? ", fixed order" : ""));
  SetFixedDrawOrder(false);
  state.counters["flocks"] = double(landscape.FlockCount());
  state.counters["boids"] = double(landscape.TotalBoids());
  state.counters["boids/s"] =
      benchmark::Counter(double(landscape.TotalBoids()), benchmark::Counter::kIsIterationInvariantRate);
  g_Blackboard = nullptr;
  ScratchReset();
}
BENCHMARK(BM_FlockStep)
    ->ArgNames({"mode", "fixed"})->Args({SCHEDULER, 0})->Args({SCHEDULER, 1})->Args({ONE_THREAD, 0})
    ->Args({TASKS_ON_ONE_THREAD, 0})
    ->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace kelv
