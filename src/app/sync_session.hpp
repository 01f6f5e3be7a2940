#pragma once
// The production's sync tracks in the running demo: their keys drive blackboard values by name,
// frame by frame at the demo's row, and with --sync an editor edits them, moves and pauses the demo
// and saves them.
//
//   SyncSession sync;
//   sync.Start(TrackStore::Archive(), timing, saveFolder);
//   sync.Connect("localhost", 1338);          // with --sync only
//   ... every frame, before the engine ticks:
//   sync.Frame(*g_DemoEngine, platform::PerformanceCounter());
//   ... after a seek of the demo's own (a key):
//   sync.Moved(*g_DemoEngine);
//
// Without tracks nothing is handed to the blackboard, and its reads cost what they did. Main thread
// only, between frames.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "blackboard/value_overrides.hpp"
#include "sync/row_timing.hpp"
#include "sync/sync_client.hpp"
#include "sync/track.hpp"
#include "sync/track_store.hpp"

namespace kelv {

class DemoEngine;

class SyncSession {
 public:
  SyncSession() = default;
  ~SyncSession();  // the blackboard reads its own values again
  SyncSession(const SyncSession&) = delete;
  SyncSession& operator=(const SyncSession&) = delete;

  // Reads the tracks from the store and, when there are any, has the blackboard take their values.
  // SAVE_TRACKS writes into saveFolder; saveNote, when given, is added to the line that says so.
  void Start(const TrackStore& store, const RowTiming& timing, const std::string& saveFolder,
             const std::string& saveNote = {});
  // Starts looking for the editor (an empty host is localhost). False when the address is unknown;
  // the demo then plays the tracks it has.
  bool Connect(const std::string& host, uint16_t port);

  // Carries out what the editor asked (a pause, a seek, a save), tells it the row, and puts every
  // track's value at the demo's row in the blackboard. `now` is the real-time clock in ticks. A seek
  // goes at most to the demo's last moment (and wraps to the loop's start while looping), so the
  // editor's cursor past the end never ends the demo.
  void Frame(DemoEngine& engine, int64_t now);
  // After the demo moved by itself: the editor hears the new row even while paused.
  void Moved(DemoEngine& engine);

  const std::vector<SyncTrack>& Tracks() const { return _tracks; }
  const SyncClient* Client() const { return _client.get(); }

 private:
  void Save();

  std::vector<SyncTrack> _tracks;
  RowTiming _timing;
  ValueOverrides _values;
  std::unique_ptr<SyncClient> _client;
  std::string _saveFolder;
  std::string _saveNote;
  bool _handedToBlackboard = false;
};

}  // namespace kelv
