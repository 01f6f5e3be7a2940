#include "platform/system/clock.hpp"

#include "platform/system/win32.hpp"  // last: see there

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

}  // namespace kelv::platform
