#pragma once
// Rows and demo time. The editor counts time in rows: row = seconds x rows per second, with rows
// per second = beats per minute / 60 x rows per beat. Demo time is in performance-counter ticks.

#include <cstdint>
#include <string>

namespace kelv {

class RowTiming {
 public:
  static constexpr double DEFAULT_BEATS_PER_MINUTE = 120.0;
  static constexpr int32_t DEFAULT_ROWS_PER_BEAT = 8;

  RowTiming() = default;
  // False with the reason in problem (and the timing unchanged) for a tempo that is not positive or
  // past any music's (over 10000 beats per minute, or 1000 rows per beat).
  bool SetTempo(double beatsPerMinute, int32_t rowsPerBeat, std::string& problem);

  double RowsPerSecond() const { return _rowsPerSecond; }
  // The fractional row at a demo time; negative times are row 0.
  double RowAt(int64_t ticks) const;
  // The whole row a demo time is in.
  uint32_t WholeRowAt(int64_t ticks) const;
  // The first tick of a row: WholeRowAt(TicksAt(row)) is the row again.
  int64_t TicksAt(uint32_t row) const;

 private:
  double _rowsPerSecond = DEFAULT_BEATS_PER_MINUTE / 60.0 * DEFAULT_ROWS_PER_BEAT;
};

}  // namespace kelv
