#include "platform/clock.hpp"

#include "platform/win32.hpp"  // last: see there

namespace kelv::platform {

// The system's counter runs at its own frequency; the program counts nanoseconds everywhere.
int64_t PerformanceCounter() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f{};
    ::QueryPerformanceFrequency(&f);
    return int64_t(f.QuadPart);
  }();
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  const int64_t ticks = now.QuadPart;
  // Whole seconds and the rest apart, so the product never overflows.
  return ticks / frequency * PERFORMANCE_FREQUENCY + ticks % frequency * PERFORMANCE_FREQUENCY / frequency;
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
