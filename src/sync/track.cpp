#include "sync/track.hpp"

#include <algorithm>

#include "blackboard/value_overrides.hpp"

namespace kelv {

namespace {

bool RowBefore(const TrackKey& key, uint32_t row) { return key.row < row; }

}  // namespace

bool SyncTrack::SetKey(const TrackKey& key) {
  const auto at = std::lower_bound(keys.begin(), keys.end(), key.row, RowBefore);
  if (at != keys.end() && at->row == key.row) {
    *at = key;
    return true;
  }
  if (keys.size() >= MOST_KEYS_A_TRACK) return false;
  keys.insert(at, key);
  return true;
}

void SyncTrack::DeleteKey(uint32_t row) {
  const auto at = std::lower_bound(keys.begin(), keys.end(), row, RowBefore);
  if (at != keys.end() && at->row == row) keys.erase(at);
}

float SyncTrack::ValueAt(double row) const {
  if (keys.empty()) return 0.0f;
  if (!(row >= double(keys.front().row))) return keys.front().value;  // before the first (or NaN)
  if (row >= double(keys.back().row)) return keys.back().value;
  // The last key at or before the row; the one after it exists, since the row is before the last.
  const auto next = std::upper_bound(keys.begin(), keys.end(), row,
                                     [](double r, const TrackKey& key) { return r < double(key.row); });
  const TrackKey& a = *(next - 1);
  const TrackKey& b = *next;
  const double t = (row - double(a.row)) / double(b.row - a.row);
  double f = t;
  switch (a.interpolation) {
    case Interpolation::STEP: return a.value;
    case Interpolation::LINEAR: break;
    case Interpolation::SMOOTH: f = t * t * (3.0 - 2.0 * t); break;
    case Interpolation::RAMP: f = t * t; break;
  }
  return float(double(a.value) + (double(b.value) - double(a.value)) * f);
}

void PutTrackValues(const std::vector<SyncTrack>& tracks, double row, ValueOverrides& values) {
  for (const SyncTrack& track : tracks) {
    if (track.keys.empty()) {
      values.Remove(track.name);
    } else {
      values.Set(track.name, track.ValueAt(row));
    }
  }
}

}  // namespace kelv
