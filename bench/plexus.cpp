// Plexus figures for the default sphere of 1092 points: moving the shells through the noise every
// frame, joining them with lines from their neighbour rows, and building those rows at start-up.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/scratch.hpp"
#include "effects/plexus_lines.hpp"
#include "effects/plexus_shapes.hpp"

namespace kelv {
namespace {

struct Ball {
  DirectionTable directions = {};
  std::unique_ptr<PlexusPoints> points = std::make_unique<PlexusPoints>();
  SphereSettings sphere;
  DeformSettings deform;

  Ball() {
    ScratchInit();
    int32_t cursor = 0;
    FillDirectionTable(directions, deform.blur_kernel, cursor);
    deform.noise_strength = 40.0f;
    UpdatePoints(*points, sphere, deform, directions);
  }
};

void BM_UpdatePoints(benchmark::State& state) {
  Ball ball;
  for (auto _ : state) {
    UpdatePoints(*ball.points, ball.sphere, ball.deform, ball.directions);
    benchmark::DoNotOptimize(ball.points->points[ball.points->count - 1]);
  }
  state.counters["points/s"] = benchmark::Counter(double(ball.points->count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_UpdatePoints)->Unit(benchmark::kMicrosecond);

void BM_BuildPlexusLines(benchmark::State& state) {
  Ball ball;
  ScratchReset();
  const auto rows = BuildNeighbourRows(ball.sphere);
  const int32_t n = ball.points->count;
  std::vector<vec3> out(size_t(4 * n));
  int32_t vertices = 0;
  PlexusLineBuilder builder;
  for (auto _ : state) {
    ScratchReset();  // as the main loop does every frame
    vertices = builder.Build(out.data(), int32_t(out.size()), ball.points->points, n, rows.get(), n, PlexusSettings{});
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["lines"] = double(vertices / 2);
}
BENCHMARK(BM_BuildPlexusLines)->Unit(benchmark::kMicrosecond);

void BM_BuildNeighbourRows(benchmark::State& state) {
  Ball ball;
  for (auto _ : state) {
    ScratchReset();
    auto rows = BuildNeighbourRows(ball.sphere);
    benchmark::DoNotOptimize(rows.get());
  }
}
BENCHMARK(BM_BuildNeighbourRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelv
