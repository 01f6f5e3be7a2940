/*
 * Converts between counter ticks and time units, and turns successive counter readings into a
 * clock value that can be paused or moved.
 */
#include "engine/timer.hpp"

#include <cmath>

namespace kelv {

float TicksToSeconds(int64_t ticks, int64_t frequency) {
  const int64_t microseconds = int64_t(double(ticks) * 1000000.0 / double(frequency));
  return float(microseconds) * 0.000001f;
}

int64_t MillisecondsToTicks(int32_t ms, int64_t frequency) {
  return int64_t(double(int64_t(ms) * frequency) * 0.001);
}

int64_t SecondsToTicks(double seconds) {
  return int64_t(std::llround(seconds * double(COUNTER_FREQUENCY)));
}

double TicksToWholeMilliseconds(int64_t ticks, int64_t frequency) {
  return double(int64_t(double(ticks) * 1000.0 / double(frequency))) * 0.001;
}

int64_t SystemCounter::Read() { return platform::PerformanceCounter(); }

int64_t ManualCounter::FrameTicks(int64_t frame, int32_t fps) {
  // Whole seconds and the remainder apart, so long runs cannot overflow the product.
  const int64_t seconds = frame / fps;
  const int64_t rest = frame % fps;
  // Frame 61 at 60 fps: one whole second, plus 1 * 1000000000 / 60 = 16666666, gives 1016666666
  // ticks.
  return seconds * COUNTER_FREQUENCY + rest * COUNTER_FREQUENCY / fps;
}

int64_t Timer::Sample(int64_t counter) {
  if (running) current += counter - lastCounter;
  lastCounter = counter;
  current += adjust;
  if (current <= 0) current = 0;
  adjust = 0;
  return current;
}

void Timer::Start(int64_t counter) {
  // A running clock keeps its lastCounter, since moving it here would drop the time since the last
  // sample.
  if (running) return;
  running = true;
  lastCounter = counter;
}

}  // namespace kelv
