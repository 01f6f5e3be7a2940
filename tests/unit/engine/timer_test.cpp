/*
 * Pins down the tick conversions, the timer, the frame counter and the fixed-step splitter with
 * literal tick counts, so no result depends on a real clock. Many inputs lie just off a whole
 * unit, which shows where a conversion cuts the fraction. The timer cases push one object through
 * a sequence of calls, so the order of their lines is part of what is tested.
 */
#include <gtest/gtest.h>

#include "engine/demo_engine.hpp"
#include "engine/timer.hpp"

namespace kelv {
namespace {

constexpr int64_t MS = COUNTER_FREQUENCY / 1000;

TEST(TicksToSeconds, TruncatesTowardZeroToWholeMicroseconds) {
  struct Case {
    int64_t ticks;
    float seconds;
  };
  // At 3,000,000 ticks a second one microsecond is 3 ticks: 5 ticks are 1.67 us and give 1 us, and
  // -5 ticks give -1 us where rounding down would give -2 us.
  const Case cases[] = {{5, 0.000001f}, {-5, -0.000001f}, {2, 0.0f}, {-2, 0.0f}, {4, 0.000001f}, {14, 0.000004f},
                        {3000000, 1.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(TicksToSeconds(c.ticks, 3000000), c.seconds) << c.ticks;
  }
  EXPECT_EQ(TicksToSeconds(1999), 0.000001f);  // nanosecond counter: 1.999 us
}

TEST(TimelineConversions, MillisecondsAndSoundtrackPositions) {
  EXPECT_EQ(MillisecondsToTicks(10000), 10 * COUNTER_FREQUENCY);
  EXPECT_EQ(MillisecondsToTicks(-3), -3 * MS);
  EXPECT_EQ(MillisecondsToTicks(7, 3000), 21);
  // 1234.5 ms is cut to 1234 ms and handed back in seconds.
  EXPECT_DOUBLE_EQ(TicksToWholeMilliseconds(1234500 * 1000), 1.234);
  EXPECT_DOUBLE_EQ(TicksToWholeMilliseconds(-1500 * 1000), -0.001);
}

TEST(Timer, AdvancesOnlyWhileRunningAndNeverGoesBelowZero) {
  Timer t;
  EXPECT_EQ(t.Sample(500), 0);  // stopped: nothing counted
  t.Start(1000);
  t.Start(1500);  // already running: keeps the first start
  EXPECT_EQ(t.Sample(1700), 700);
  t.Stop();
  EXPECT_EQ(t.Sample(5000), 700);  // time since the last sample is not counted
  t.Start(6000);
  EXPECT_EQ(t.Sample(6100), 800);
  t.Set(-500);  // -500 + 100 elapsed
  EXPECT_EQ(t.Sample(6200), 0);
  EXPECT_EQ(t.adjust, 0);
}

TEST(Timer, SetYieldsTargetPlusTimeSinceLastSample) {
  Timer t;
  t.Start(0);
  EXPECT_EQ(t.Sample(100), 100);
  t.Set(5000);
  EXPECT_EQ(t.Sample(130), 5030);
  EXPECT_EQ(t.Sample(140), 5040);
}

TEST(ManualCounter, FramesAreExactFractionsOfASecondWithoutDrift) {
  EXPECT_EQ(ManualCounter::FrameTicks(1, 60), 16666666);
  EXPECT_EQ(ManualCounter::FrameTicks(3, 60), 50000000);
  EXPECT_EQ(ManualCounter::FrameTicks(60, 60), COUNTER_FREQUENCY);
  // Adding up 16666666 ticks per frame would fall 144 us behind over 216000 frames, so the time
  // has to be worked out from the frame number.
  EXPECT_EQ(ManualCounter::FrameTicks(60 * 3600 + 1, 60), 3600 * COUNTER_FREQUENCY + 16666666);
}

TEST(FixedSteps, WholeStepsRunAndTheRemainderCarries) {
  struct Case {
    int64_t deltaMs;
    double carriedIn;
    int32_t steps;
    double carriedOut;
  };
  // A step lasts 10 ms: 35 ms runs three and carries 5 ms, while 5 ms on top of a carried 5 ms
  // completes one.
  const Case cases[] = {
      {35, 0.0, 3, 0.005},
      {0, 0.0099, 0, 0.0099},  // a paused frame runs nothing from less than one step
      {5, 0.005, 1, 0.0},
      {9, 0.0, 0, 0.009},
      {100, 0.0, 10, 0.0},
  };
  for (const Case& c : cases) {
    double accumulator = c.carriedIn;
    EXPECT_EQ(ConsumeFixedSteps(c.deltaMs * MS, &accumulator), c.steps) << c.deltaMs;
    EXPECT_NEAR(accumulator, c.carriedOut, 1e-7) << c.deltaMs;
  }
  // The delta is cut to whole microseconds before it counts.
  double accumulator = 0.0;
  ConsumeFixedSteps(1999, &accumulator);
  EXPECT_DOUBLE_EQ(accumulator, 0.000001);
}

}  // namespace
}  // namespace kelv
