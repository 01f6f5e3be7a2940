#pragma once
// The high-resolution counter every time in the program is counted in: monotonic nanoseconds,
// so the frequency is a fixed 1e9 ticks per second.

#include <cstdint>

namespace kelv::platform {

constexpr int64_t PERFORMANCE_FREQUENCY = 1'000'000'000;

// Nanoseconds of the monotonic clock (CLOCK_MONOTONIC): never goes back, not moved by clock changes.
int64_t PerformanceCounter();

// A count of the counter's ticks in seconds.
inline double CounterSeconds(int64_t ticks) {
  return double(ticks) / double(PERFORMANCE_FREQUENCY);
}

// The counter calls in the shape the engine was written against; both always succeed.
bool QueryPerformanceCounter(int64_t* count);
bool QueryPerformanceFrequency(int64_t* frequency);

}  // namespace kelv::platform
