// The demo on llvmpipe with its rasteriser threads. The GPU layer keeps each scene's fence until the
// threads are past it (src/gpu/scene_fences.hpp); without that, the drawing thread frees a fence a
// thread is still unlocking. The fence_gap library (tools/fence_gap) holds every such unlock back a
// while and reports a fence destroyed meanwhile: without the kept fences, a capture of these three
// seconds of credits destroyed several in every run. The warm-up before them draws the landscape,
// whose terrain fills several of llvmpipe's scenes inside one draw: before the context drew such
// lists in runs, one of those fences was destroyed in about one run in four with two such captures
// sharing two cores. None may be destroyed, and the frames must be those of a capture rasterised on
// the drawing thread alone.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e.hpp"

namespace kelv::e2e {
namespace {

constexpr const char* SPAN = " --size 160x90 --fps 10 --from 136 --to 139";

TEST(ThreadedRasteriser, NoFenceIsFreedWhileAThreadSignalsIt) {
  const std::string threaded = FreshDirectory("threaded-rasteriser");
  const RunResult run = RunInBuildDir("env -u LP_NUM_THREADS LD_PRELOAD='" ORVANE_FENCE_GAP "' ./orvane --capture '" +
                                      threaded + "'" + SPAN);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::smatch counts;
  const std::regex line("fence_gap: (\\d+) signals held open, (\\d+) fences destroyed while signalled");
  ASSERT_TRUE(std::regex_search(run.output, counts, line)) << run.output;
  if (std::stoul(counts[1]) == 0) GTEST_SKIP() << "no llvmpipe rasteriser thread signalled a fence: another renderer";
  EXPECT_EQ(std::stoul(counts[2]), 0u) << run.output;

  const std::string single = FreshDirectory("single-rasteriser");
  const RunResult reference = RunInBuildDir("LP_NUM_THREADS=0 ./orvane --capture '" + single + "'" + SPAN);
  ASSERT_EQ(reference.exitCode, 0) << reference.output;
  ExpectSameFrames(ListFrames(single), ListFrames(threaded), 31, "the capture with rasteriser threads");
}

}  // namespace
}  // namespace kelv::e2e
