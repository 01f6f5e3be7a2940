/*
 * Keeps a track's keys sorted by row, reads values between them and passes these to the
 * blackboard's overrides. SetKey and DeleteKey find their place by binary search and keep the rows
 * strictly ascending. ValueAt searches the same order, so code that fills the keys by another
 * route must keep it too. TrackTargetProblem only looks names up and changes nothing.
 */
#include "sync/track.hpp"

#include <algorithm>

#include "blackboard/blackboard.hpp"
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
  // Tested only after the search for the same row, so a full track still takes new values on rows
  // it already has.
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
  // A negated >= because comparisons with NaN are false: NaN leaves here, where it would otherwise
  // pass both tests and make the search below return end(), which must not be read.
  if (!(row >= double(keys.front().row))) return keys.front().value;  // before the first (or NaN)
  if (row >= double(keys.back().row)) return keys.back().value;
  // The last key at or before the row; the one after it exists, since the row is before the last.
  const auto next = std::upper_bound(keys.begin(), keys.end(), row,
                                     [](double r, const TrackKey& key) { return r < double(key.row); });
  const TrackKey& a = *(next - 1);
  const TrackKey& b = *next;
  // Rows strictly ascend, so the unsigned difference is at least 1 and t lies in [0, 1). Keys at
  // rows 0 and 32 read at 8 give t = 0.25: LINEAR keeps it, SMOOTH makes 0.15625, RAMP 0.0625.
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

std::string TrackTargetProblem(const Blackboard& blackboard, std::string_view name) {
  if (blackboard.FindTrack<float>(name)) return {};
  // The vector a component name belongs to, and how many components it has.
  auto vectorSize = [&](std::string_view vector) {
    if (blackboard.FindTrack<vec2>(vector)) return 2;
    if (blackboard.FindTrack<vec3>(vector)) return 3;
    if (blackboard.FindTrack<vec4>(vector)) return 4;
    return 0;
  };
  // The last dot splits the name: "landscape.sunDir.y" gives "landscape.sunDir" and "y". If the
  // front part is no vector, the whole name goes on to the checks below.
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view vector = name.substr(0, dot);
    const std::string_view component = name.substr(dot + 1);
    if (const int size = vectorSize(vector); size > 0) {
      const std::string_view components = std::string_view("xyzw").substr(0, size_t(size));
      if (component.size() == 1 && components.find(component[0]) != std::string_view::npos) return {};
      std::string names;
      for (const char c : components) names += names.empty() ? std::string(1, c) : std::string(", ") + c;
      return "\"." + std::string(component) + "\" is no component of the vec" + std::to_string(size) + " " +
             std::string(vector) + " (" + names + ")";
    }
  }
  if (blackboard.FindExpression(name)) return "an expression, which its reads evaluate whatever a track says";
  if (blackboard.FindTrack<int32_t>(name)) return "an integer, which no track drives";
  if (const int size = vectorSize(name); size > 0) {
    return "a vec" + std::to_string(size) + ": a track drives one of its components (" + std::string(name) + ".x)";
  }
  return "no value of that name in the blackboard";
}

}  // namespace kelv
