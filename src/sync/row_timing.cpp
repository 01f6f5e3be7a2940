#include "sync/row_timing.hpp"

#include <cmath>

#include "platform/system/clock.hpp"

namespace kelv {

namespace {

constexpr double TICKS_PER_SECOND = double(platform::PERFORMANCE_FREQUENCY);

}  // namespace

bool RowTiming::SetTempo(double beatsPerMinute, int32_t rowsPerBeat, std::string& problem) {
  if (!(beatsPerMinute > 0 && beatsPerMinute <= 10000)) {
    problem = "beats_per_minute must be above 0 and at most 10000";
    return false;
  }
  if (rowsPerBeat < 1 || rowsPerBeat > 1000) {
    problem = "rows_per_beat must be 1 to 1000";
    return false;
  }
  _rowsPerSecond = beatsPerMinute / 60.0 * double(rowsPerBeat);
  return true;
}

double RowTiming::RowAt(int64_t ticks) const {
  return ticks > 0 ? double(ticks) / TICKS_PER_SECOND * _rowsPerSecond : 0.0;
}

uint32_t RowTiming::WholeRowAt(int64_t ticks) const {
  const double row = std::floor(RowAt(ticks));
  return row >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(row);
}

int64_t RowTiming::TicksAt(uint32_t row) const {
  // Past a few years of demo time (a slow tempo and a row far down) the time is only held there.
  constexpr double LATEST = 1e17;
  const double exact = std::ceil(double(row) / _rowsPerSecond * TICKS_PER_SECOND);
  if (exact >= LATEST) return int64_t(LATEST);
  // Rounded up, then nudged: the division may land a hair before the row, or a tick after its start.
  int64_t ticks = int64_t(exact);
  for (int i = 0; i < 64 && WholeRowAt(ticks) < row; ++i) ++ticks;
  for (int i = 0; i < 64 && ticks > 0 && WholeRowAt(ticks - 1) >= row; ++i) --ticks;
  return ticks;
}

}  // namespace kelv
