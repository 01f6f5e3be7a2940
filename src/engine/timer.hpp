#pragma once
// Engine time: signed 64-bit performance-counter ticks, the counter the clocks read, and the clock
// itself.
//
// The clocks never read the system directly: they ask a CounterSource. The program uses the
// platform's monotonic counter; tests set a ManualCounter by hand, and an offline capture steps
// one by exactly 1/N s per frame so the timeline runs on a fixed step without a display.

#include <cstdint>

#include "platform/system/clock.hpp"

namespace kelv {

// Ticks per second of the performance counter; every conversion between ticks and seconds uses
// it. The platform counter counts nanoseconds, so it is a constant known before anything runs.
constexpr int64_t COUNTER_FREQUENCY = platform::PERFORMANCE_FREQUENCY;

// Ticks to float seconds through whole microseconds, truncated toward zero.
float TicksToSeconds(int64_t ticks, int64_t frequency);
inline float TicksToSeconds(int64_t ticks) { return TicksToSeconds(ticks, COUNTER_FREQUENCY); }

// Milliseconds of a timeline entry to ticks, truncated toward zero.
int64_t MillisecondsToTicks(int32_t ms, int64_t frequency = COUNTER_FREQUENCY);

// Seconds to ticks, rounded to the nearest tick (command-line times).
int64_t SecondsToTicks(double seconds);

// Ticks truncated to whole milliseconds, in seconds: the position handed to the soundtrack.
double TicksToWholeMilliseconds(int64_t ticks, int64_t frequency = COUNTER_FREQUENCY);

class CounterSource {
 public:
  virtual ~CounterSource() = default;
  virtual int64_t Read() = 0;
};

// The platform's monotonic counter (nanoseconds).
class SystemCounter : public CounterSource {
 public:
  int64_t Read() override;
};

// A counter that moves only when told.
class ManualCounter : public CounterSource {
 public:
  int64_t Read() override { return _now; }
  void Set(int64_t ticks) { _now = ticks; }
  void Advance(int64_t ticks) { _now += ticks; }
  // Frame `frame` of a run at `fps` frames per second: frame/fps seconds, rounded down to a tick.
  // Each frame is placed from zero rather than added to the last, so the steps never drift.
  void SetFrame(int64_t frame, int32_t fps) { _now = FrameTicks(frame, fps); }
  static int64_t FrameTicks(int64_t frame, int32_t fps);

 private:
  int64_t _now = 0;
};

// A clock over the performance counter that can be stopped and set. Plain state; every operation
// that needs the counter takes its reading, so one source serves several clocks.
struct Timer {
  int64_t adjust = 0;       // correction added at the next sample, then cleared
  int64_t current = 0;      // value at the last sample; never negative
  int64_t previous = 0;     // value the last frame-delta computation saw
  int64_t lastCounter = 0;  // counter reading at the last sample or start
  bool running = false;

  // Advances by the counter time since the last sample (when running), applies the pending
  // correction and returns the new value.
  int64_t Sample(int64_t counter);
  void Start(int64_t counter);
  // Time since the last sample is not counted.
  void Stop() { running = false; }
  // The next sample yields t plus the counter time elapsed since the last sample.
  void Set(int64_t t) { adjust = t - current; }
};

}  // namespace kelv
