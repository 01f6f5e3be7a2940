/*
 * Reads the track list and key files from the archive or a folder, and writes tracks back to a
 * folder. An empty folder path is what marks a store as the archive, and Has, Read and Describe
 * branch on it. LoadTracks reads the list first, then looks for one file per name. SaveTracks
 * takes a folder directly and handles each track by itself, so one failure does not stop the rest.
 */
#include "sync/track_store.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/log.hpp"
#include "platform/system/utf8_path.hpp"
#include "resources/resource_manager.hpp"
#include "sync/track_file.hpp"
#include "sync/track_list.hpp"

namespace kelv {

namespace fs = std::filesystem;

namespace {

constexpr const char* ARCHIVE_FOLDER = "sync/";

// The lines of the index, each a file name.
std::vector<std::string> IndexLines(const std::vector<char>& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    // Either character ends a line, and the empty line between the two of a "\r\n" is dropped.
    if (c == '\n' || c == '\r') {
      if (!line.empty()) lines.push_back(std::move(line));
      // A moved-from string has no promised content, so it is cleared before the next line is
      // gathered.
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

TrackStore TrackStore::Archive() {
  TrackStore store;
  std::vector<char> index;
  // Without a resource manager or an index the list of packed files stays empty, and every track
  // then starts without keys.
  if (g_ResourceManager && RESOURCE_MANAGER.LoadFile((std::string(ARCHIVE_FOLDER) + TRACK_INDEX_NAME).c_str(), &index)) {
    store._packed = IndexLines(index);
  }
  return store;
}

TrackStore TrackStore::Folder(const std::string& path) {
  TrackStore store;
  store._folder = path;
  return store;
}

bool TrackStore::Has(const std::string& name) const {
  if (!_folder.empty()) {
    // The overload taking an error code does not throw: a path that cannot be examined counts as a
    // missing file.
    std::error_code error;
    return fs::is_regular_file(platform::PathFromUtf8(_folder) / platform::PathFromUtf8(name), error);
  }
  // The list itself is always packed by the data build.
  return name == TRACK_LIST_NAME || std::find(_packed.begin(), _packed.end(), name) != _packed.end();
}

bool TrackStore::Read(const std::string& name, std::vector<char>& bytes) const {
  // Asked before loading, because the archive would answer an unknown name with some other entry's
  // bytes.
  if (!Has(name)) return false;
  if (_folder.empty()) {
    return g_ResourceManager && RESOURCE_MANAGER.LoadFile((std::string(ARCHIVE_FOLDER) + name).c_str(), &bytes);
  }
  std::ifstream file(platform::PathFromUtf8(_folder) / platform::PathFromUtf8(name), std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), {});
  return !file.bad();
}

std::string TrackStore::Describe(const std::string& name) const {
  if (_folder.empty()) return std::string(ARCHIVE_FOLDER) + name;
  return platform::Utf8FromPath(platform::PathFromUtf8(_folder) / platform::PathFromUtf8(name));
}

std::vector<SyncTrack> LoadTracks(const TrackStore& store) {
  std::vector<char> list;
  if (!store.Read(TRACK_LIST_NAME, list)) return {};
  std::vector<SyncTrack> tracks;
  for (std::string& name : ReadTrackList({list.data(), list.size()}, store.Describe(TRACK_LIST_NAME))) {
    // The reference holds only for this pass: the next emplace_back may move the tracks elsewhere.
    SyncTrack& track = tracks.emplace_back(SyncTrack{std::move(name), {}});
    const std::string file = TrackFileName(track.name);
    std::vector<char> bytes;
    // No log line here, as a track that has not been saved yet has no file.
    if (!store.Read(file, bytes)) continue;
    std::string problem;
    if (!DecodeTrackFile(bytes, track.keys, problem)) {
      LOG_WARN_NP << "sync: " << store.Describe(file) << " is damaged (" << problem << "); the track starts without keys";
    }
  }
  return tracks;
}

bool SaveTracks(const std::vector<SyncTrack>& tracks, const std::string& folder, size_t* written) {
  size_t count = 0;
  std::error_code error;
  // The result is not tested here: if the folder could not be made, opening the files in it fails
  // below and is reported for each track.
  fs::create_directories(platform::PathFromUtf8(folder), error);
  bool ok = true;
  for (const SyncTrack& track : tracks) {
    const fs::path path = platform::PathFromUtf8(folder) / platform::PathFromUtf8(TrackFileName(track.name));
    const std::vector<char> bytes = EncodeTrackFile(track.keys);
    // Written beside and renamed into place, so a reader never sees half a file. The bytes reach
    // the file when it closes (a full disk or a size limit shows only there), so the file is closed
    // and checked before the rename: a failed write leaves the file that was there.
    fs::path partial = path;
    partial += ".partial";
    std::ofstream file;
    // Cleared so that the message below cannot name an error left over from an earlier call.
    errno = 0;
    file.open(partial, std::ios::binary | std::ios::trunc);
    const bool made = file.is_open();  // else what stands at that name is not ours to remove
    if (file) file.write(bytes.data(), std::streamsize(bytes.size()));
    if (file) file.close();
    if (!file) {
      // Taken before the close and the removal, either of which may change errno.
      const std::string why = errno != 0 ? std::strerror(errno) : "the write failed";
      // After a failed write the file is still open, and Windows would refuse to remove it in that
      // state.
      file.close();
      if (made) fs::remove(partial, error);
      LOG_WARN_NP << "sync: cannot write " << platform::Utf8FromPath(path) << " (" << why << "); what was there is kept";
      ok = false;
      continue;
    }
    // Replaces a file already at that path. The call also clears the error on success, so a code
    // left by an earlier step is not mistaken for a failed rename.
    fs::rename(partial, path, error);
    if (error) {
      LOG_WARN_NP << "sync: cannot write " << platform::Utf8FromPath(path) << " (" << error.message()
                  << "); what was there is kept";
      fs::remove(partial, error);
      ok = false;
      continue;
    }
    ++count;
  }
  if (written) *written = count;
  return ok;
}

}  // namespace kelv
