#include <gtest/gtest.h>

#include <chrono>

#include "platform/system/clock.hpp"

namespace kelv::platform {
namespace {

TEST(Clock, FrequencyIsNanoseconds) {
  int64_t frequency = 0;
  EXPECT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency, 1'000'000'000);
  EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}

// The counter is the monotonic clock's nanoseconds: it falls between two readings of it.
TEST(Clock, CounterIsTheMonotonicClock) {
  using namespace std::chrono;
  int64_t before = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
  int64_t count = 0;
  EXPECT_TRUE(QueryPerformanceCounter(&count));
  int64_t after = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
  EXPECT_LE(before, count);
  EXPECT_LE(count, after);
  EXPECT_LE(count, PerformanceCounter());
}

}  // namespace
}  // namespace kelv::platform
