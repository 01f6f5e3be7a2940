#pragma once
// A track's keys as a file, the form SAVE_TRACKS writes and the archive ships: the number of keys
// (32-bit little-endian), then each key as its row (u32 little-endian), value (32-bit IEEE float,
// little-endian) and interpolation (one byte), in ascending row order. Nine bytes a key.

#include <span>
#include <string>
#include <vector>

#include "sync/track.hpp"

namespace kelv {

std::vector<char> EncodeTrackFile(const std::vector<TrackKey>& keys);

// The keys of a whole track file. False with the reason in problem, and keys untouched, when the
// bytes are not one: shorter or longer than the count says, more keys than a track holds
// (MOST_KEYS_A_TRACK), rows not ascending, an interpolation past ramp, a value that is not a finite
// number.
bool DecodeTrackFile(std::span<const char> bytes, std::vector<TrackKey>& keys, std::string& problem);

}  // namespace kelv
