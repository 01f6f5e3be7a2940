// Blackboard costs: one GetExpr (tokens made at load, a fresh evaluator per call), one GetFloat and
// GetVec3 without sync tracks, with an empty table of overrides and with one that holds other names,
// and one load of a 2000-line parameter text. Items per second in the output is reads, evaluations
// resp. lines per second.
#include <benchmark/benchmark.h>

#include <string>

#include "blackboard/blackboard.hpp"
#include "blackboard/value_overrides.hpp"
#include "core/log.hpp"

namespace {

using kelv::Blackboard;

void BM_GetExpr(benchmark::State& state) {
  Blackboard bb;
  bb.LoadFromMemory(
      "namespace intro { expr text0Brightness = 'pulselfade(1, 4, 6, t) * lfade_in(0, 2, t) + 0.1 * sin(t * 3)'; }",
      nullptr);
  float t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bb.GetExpr("intro.text0Brightness", t));
    t += 0.01f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetExpr);

// Argument 0: no overrides (no sync tracks); 1: an empty table (tracks without keys); 2: a table
// with keyed tracks of other names.
void BM_GetWithOverrides(benchmark::State& state) {
  Blackboard bb;
  bb.LoadFromMemory("namespace tunnel { float speed = 2.5; vec3 gravity = {0, -1, 0}; }", nullptr);
  kelv::ValueOverrides values;
  if (state.range(0) >= 1) bb.SetOverrides(&values);
  if (state.range(0) == 2) {
    values.Set("tunnel.radius", 1.0f);
    values.Set("landscape.sunDir.y", 0.5f);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(bb.GetFloat("tunnel.speed", 0));
    benchmark::DoNotOptimize(bb.GetVec3("tunnel.gravity"));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_GetWithOverrides)->Arg(0)->Arg(1)->Arg(2);

// 2000 declarations of every kind in 100 namespaces of 20 lines each.
std::string LargeText() {
  std::string text;
  for (int ns = 0; ns < 100; ++ns) {
    text += kelv::FormatString("namespace effect%d\n{\n", ns);
    for (int i = 0; i < 18; ++i) {
      switch (i % 6) {
        case 0: text += kelv::FormatString("  int count%d = %d;\n", i, i * 7); break;
        case 1: text += kelv::FormatString("  float speed%d = %d.25;\n", i, i); break;
        case 2: text += kelv::FormatString("  vec2 offset%d = {%d.5, -1.0};\n", i, i); break;
        case 3: text += kelv::FormatString("  vec3 color%d = {1.0, 0.5, 0.%d};\n", i, i); break;
        case 4: text += kelv::FormatString("  vec4 rect%d = {0, 0, 1, 0.%d};\n", i, i); break;
        case 5: text += kelv::FormatString("  expr fade%d = 'lfade_in(%d, %d, t) * 0.5';\n", i, i, i + 2); break;
      }
    }
    text += "}\n";
  }
  return text;
}

void BM_LoadText2000Lines(benchmark::State& state) {
  const std::string text = LargeText();
  for (auto _ : state) {
    Blackboard bb;
    benchmark::DoNotOptimize(bb.LoadFromMemory(text, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * 2000);
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_LoadText2000Lines);

}  // namespace
