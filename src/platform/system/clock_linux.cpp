#include "platform/system/clock.hpp"

#include <ctime>

namespace kelv::platform {

int64_t PerformanceCounter() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened before multiplying; 2 s and 5 ns give 2,000,000,005.
  return int64_t(now.tv_sec) * PERFORMANCE_FREQUENCY + now.tv_nsec;
}

}  // namespace kelv::platform
