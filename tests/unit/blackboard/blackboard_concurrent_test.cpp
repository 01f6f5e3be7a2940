/*
 * Calls a Blackboard's getters and IsDirty from four threads at once, on a board loaded before the
 * threads start. The workers only add to an atomic counter, and the main thread joins them before
 * it reads the total, so the final expectations run on one thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "blackboard/blackboard.hpp"
#include "unit/blackboard/blackboard_test_util.hpp"

namespace kelv {
namespace {

// Effects read the blackboard from scheduler tasks: every getter must be safe to call from several
// threads at once once loading is done.
TEST(BlackboardConcurrent, GettersFromSeveralThreads) {
  test::DataFileBuilder data;
  data.Int(1).FloatTrack("Beat-Lo", 0, 0, 0, 2, 0.5f, {0, 1, 2, 3, 4});
  Blackboard bb;
  ASSERT_TRUE(bb.LoadFromMemory(
      "namespace fx { int n = 5; float f = 0.5; vec3 c = {1, 2, 3}; vec4 q = {1, 2, 3, 4};"
      "expr fade = 'lfade_in(0, 2, t) * max(1, 2)'; }",
      &data.bytes));
  test::CaptureSink sink;  // missing names log from every thread

  constexpr int THREADS = 4;
  constexpr int ROUNDS = 2000;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < THREADS; ++k) {
    threads.emplace_back([&, k] {
      for (int i = 0; i < ROUNDS; ++i) {
        // Eight times from 0 to 1.75, shifted by k between threads. Multiples of 0.25 are exact in
        // a float, so the checks can use ==.
        const float t = float((i + k) % 8) * 0.25f;
        // Beat-Lo steps by 0.5, so t = 0.75 lies midway between samples 1 and 2 and reads 1.5,
        // which is 2 * t.
        bool ok = bb.GetInt("fx.n") == 5 && bb.GetFloat("fx.f", t) == 0.5f && bb.GetVec3("fx.c").z == 3 &&
                  bb.GetVec4("fx.q").w == 4 && bb.GetFloat("Beat-Lo", t) == (t < 2 ? 2 * t : 4) &&
                  bb.GetExpr("fx.fade", t) == (t < 2 ? t : 2);
        if (i % 500 == 0) ok = ok && bb.GetFloat("fx.missing", t) == 0;
        if (!ok) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(sink.entries.size(), 1u) << "a missing name is reported once, whatever the thread";
}

TEST(BlackboardConcurrent, IsDirtyFromSeveralThreadsTellsEachClientOnce) {
  Blackboard bb;
  ASSERT_TRUE(bb.LoadFromMemory("int n = 1;", nullptr));
  int clients[8] = {};
  std::atomic<int> told{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k) {
    threads.emplace_back([&] {
      // All four threads ask for the same eight addresses: 32 calls, of which one per address may
      // answer true.
      for (int& client : clients) told += bb.IsDirty(&client) ? 1 : 0;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(told.load(), 8);
}

}  // namespace
}  // namespace kelv
