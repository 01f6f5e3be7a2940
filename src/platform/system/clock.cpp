/*
 * Offers the nanosecond counter and its fixed frequency through out-parameters, returning false
 * only for a null pointer.
 */
#include "platform/system/clock.hpp"

namespace kelv::platform {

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
