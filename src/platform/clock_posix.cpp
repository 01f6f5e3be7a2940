/*
 * Reads the monotonic clock as one nanosecond count, so setting the wall time cannot make it jump;
 * the Query calls fail on a null pointer.
 */
#include "platform/clock.hpp"

#include <ctime>

namespace kelv::platform {

int64_t PerformanceCounter() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * PERFORMANCE_FREQUENCY + now.tv_nsec;
}

bool QueryPerformanceCounter(int64_t* count) {
  if (!count) return false;
  *count = PerformanceCounter();
  return true;
}

bool QueryPerformanceFrequency(int64_t* frequency) {
  if (!frequency) return false;
  *frequency = PERFORMANCE_FREQUENCY;
  return true;
}

}  // namespace kelv::platform
