#pragma once
// Where the sync tracks are kept: the track list and one file per track, in the archive under
// "sync/" (the played production) or in a folder on disk (data/sync/ of the sources, with --live).
//
// The archive cannot tell a name it never packed (such a name reads some other entry), so the data
// build packs beside the tracks an index of the track files it found, "sync/track_files.txt", and
// only the files it lists are read from the archive. A track with no file starts without keys.
//
//   std::vector<SyncTrack> tracks = LoadTracks(TrackStore::Archive());
//   SaveTracks(tracks, "/src/orvane/data/sync");

#include <string>
#include <vector>

#include "sync/track.hpp"

namespace kelv {

constexpr const char* TRACK_LIST_NAME = "tracks.txt";
constexpr const char* TRACK_INDEX_NAME = "track_files.txt";

class TrackStore {
 public:
  // The archive's "sync/" entries (RESOURCE_MANAGER must exist).
  static TrackStore Archive();
  // A folder holding tracks.txt and the .track files.
  static TrackStore Folder(const std::string& path);

  // True when the store holds a file of that name.
  bool Has(const std::string& name) const;
  // The file's bytes; false when it is missing or cannot be read.
  bool Read(const std::string& name, std::vector<char>& bytes) const;
  // For messages: "the archive's sync/" or the folder.
  std::string Describe(const std::string& name) const;

 private:
  std::string _folder;                 // empty: the archive
  std::vector<std::string> _packed;    // the archive's track files, from its index
};

// The tracks of the store's list, in its order, each with the keys of its file. A list that is
// missing gives no tracks; a damaged track file is reported in one line and its track starts
// without keys.
std::vector<SyncTrack> LoadTracks(const TrackStore& store);

// Writes every track to "<folder>/<name>.track", making the folder when needed. False, with one
// log line per file that could not be written; the number of files written in `written`.
bool SaveTracks(const std::vector<SyncTrack>& tracks, const std::string& folder, size_t* written = nullptr);

}  // namespace kelv
