#pragma once
// A sync track: a named column of keys over rows, as the editor shows it. Between two keys the
// value moves by the first key's interpolation; before the first key it holds the first value, from
// the last key on the last value, and a track without keys reads 0.
//
//   SyncTrack speed{"tunnel.speed"};
//   speed.SetKey({0, 1.0f, Interpolation::LINEAR});
//   speed.SetKey({32, 3.0f, Interpolation::STEP});
//   speed.ValueAt(16.0);  // 2.0

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelv {

class Blackboard;
class ValueOverrides;

enum class Interpolation : uint8_t {
  STEP = 0,    // the key's value until the next key
  LINEAR = 1,  // a straight line to the next key
  SMOOTH = 2,  // eased in and out: t^2 (3 - 2t)
  RAMP = 3,    // eased in: t^2
};
constexpr uint8_t INTERPOLATION_COUNT = 4;

// The most keys a track holds: a key on every row of more than eight minutes at 16 rows a second,
// three times the demo. A key on a new row costs a move of the keys after it, so the bound keeps
// the worst frame of an editor's edits (a frame's bytes of keys, each put first) bounded too.
constexpr size_t MOST_KEYS_A_TRACK = 8192;

struct TrackKey {
  uint32_t row = 0;
  float value = 0;
  Interpolation interpolation = Interpolation::STEP;

  bool operator==(const TrackKey&) const = default;
};

struct SyncTrack {
  std::string name;
  std::vector<TrackKey> keys;  // ascending rows, one key a row at most

  // Puts the key in its place, replacing one on the same row. False, changing nothing, for a key on
  // a new row of a track that holds MOST_KEYS_A_TRACK.
  bool SetKey(const TrackKey& key);
  // Removes the key on that row; no key there changes nothing.
  void DeleteKey(uint32_t row);
  // The value at a fractional row.
  float ValueAt(double row) const;
};

// Each track with keys sets its name in the overrides to its value at `row`; a track without keys
// removes its name, so the blackboard's own value reads again.
void PutTrackValues(const std::vector<SyncTrack>& tracks, double row, ValueOverrides& values);

// Why a track of this name would drive no value of the blackboard, or empty when it drives one: a
// track drives a float, or one component of a vector ("sunDir.y"); not an expression, an integer, a
// whole vector, a component the vector lacks (".q", or ".w" of a vec3) or a name it does not hold.
std::string TrackTargetProblem(const Blackboard& blackboard, std::string_view name);

}  // namespace kelv
