// The tunnel's CPU work per frame: rebuilding the mesh around the camera (rings, candidate rows,
// face strips and the line web) at 50 vertices per ring, and the twenty ropes' updates. The mesh
// benchmark reports the scratch memory one rebuild takes.

#include <benchmark/benchmark.h>

#include <memory>

#include "blackboard/blackboard.hpp"
#include "core/scratch.hpp"
#include "effects/tunnel.hpp"

namespace kelv {
namespace {

constexpr const char* VALUES =
    "namespace tunnel { float radius = 120.0; int segments = 50; float ofsScale = 0.37; float lenScale = 0.23;"
    " float rScale = 0.0173; float rProb = 0.3; vec3 gravity = {0, -40, 0}; float damping = 0.02;"
    " float windForce = 25.0; float forceSpeed = 0.7; }";

struct TunnelScope {
  TunnelScope() {
    ScratchInit();
    blackboard.LoadFromMemory(VALUES, nullptr);
    g_Blackboard = &blackboard;
    tunnel->BuildPathAndSnakes(120.0f);
  }
  ~TunnelScope() { g_Blackboard = nullptr; }
  Blackboard blackboard;
  std::unique_ptr<Tunnel> tunnel = std::make_unique<Tunnel>("tunnel", "config/tunnel.gb", 1);
};

// Scratch bytes one call takes, measured as the distance between two probes around it.
size_t ScratchUse(Tunnel& tunnel) {
  ScratchReset();
  const char* before = static_cast<const char*>(ScratchAlloc(16));
  tunnel.BuildTunnelMesh();
  const char* after = static_cast<const char*>(ScratchAlloc(16));
  ScratchReset();
  return size_t(after - before) - 16;
}

void BM_BuildTunnelMesh(benchmark::State& state) {
  TunnelScope scope;
  Tunnel& tunnel = *scope.tunnel;
  float z = 2000.0f;
  for (auto _ : state) {
    ScratchReset();
    tunnel._freeflyCamera._pos = {0.0f, 0.0f, z};
    tunnel.BuildTunnelMesh();
    benchmark::DoNotOptimize(tunnel._lineCount);
    z += 10.0f;  // the camera moves on; every fiftieth frame crosses a fine point
  }
  state.counters["scratch_bytes"] = double(ScratchUse(tunnel));
  state.counters["line_vertices"] = tunnel._lineCount;
  state.counters["face_vertices"] = tunnel._faceCount;
}
BENCHMARK(BM_BuildTunnelMesh)->Unit(benchmark::kMicrosecond);

void BM_SnakeUpdates(benchmark::State& state) {
  TunnelScope scope;
  const SnakeForces forces = SnakeForces::FromBlackboard();
  for (auto _ : state) {
    for (Snake& snake : scope.tunnel->_snakes) snake.Update(1.0f / 60.0f, forces);
    benchmark::DoNotOptimize(scope.tunnel->_snakes[0]._particles[49].position);
  }
  state.SetItemsProcessed(state.iterations() * TUNNEL_SNAKES);
}
BENCHMARK(BM_SnakeUpdates)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelv
