#pragma once
// The production's list of sync tracks ("sync/tracks.txt"): one track name a line, each naming a
// blackboard float ("tunnel.speed") or one component of a vector ("landscape.sunDir.y"). Spaces
// around a name are dropped; blank lines and lines starting with "#" are skipped. The names are
// asked of the editor in this order, and each track is saved as "<name>.track" beside the list.
//
//   # keyframed in the editor
//   tunnel.speed
//   landscape.sunDir.y

#include <string>
#include <string_view>
#include <vector>

namespace kelv {

// What is wrong with a name as a track's, or empty when it will do. A name becomes a file name, so
// it may not be empty, hold a path separator, a drive colon, "..", a control byte, a character
// Windows refuses in file names or a semicolon (the build's list separator), nor be longer than the
// protocol takes.
std::string TrackNameProblem(std::string_view name);

// The names of the list, in order. A byte-order mark at its start is skipped. A name with a
// problem, or one given twice, is left out with one log line naming the list's line; the rest are
// kept.
std::vector<std::string> ReadTrackList(std::string_view text, std::string_view listName);

// The file a track is saved in, beside the list.
inline std::string TrackFileName(std::string_view name) { return std::string(name) + ".track"; }

}  // namespace kelv
