#include "app/sync_session.hpp"

#include <algorithm>

#include "blackboard/blackboard.hpp"
#include "core/log.hpp"
#include "engine/demo_engine.hpp"

namespace kelv {

namespace {

// An editor's cursor may stand past the demo's last row (a document longer than the demo, a stray
// key): the demo holds its last moment there rather than ending, or wraps as the clock does when
// looping.
int64_t EditorSeekTarget(const DemoEngine& engine, int64_t ticks) {
  if (engine.Looping()) return ticks;
  return std::min(ticks, std::max<int64_t>(engine.End() - 1, 0));
}

}  // namespace

SyncSession::~SyncSession() {
  // The blackboard holds a bare pointer to _values, which would dangle once this object is gone.
  if (_handedToBlackboard && g_Blackboard) g_Blackboard->SetOverrides(nullptr);
}

void SyncSession::Start(const TrackStore& store, const RowTiming& timing, const std::string& saveFolder,
                        const std::string& saveNote) {
  _tracks = LoadTracks(store);
  _timing = timing;
  _saveFolder = saveFolder;
  _saveNote = saveNote;
  if (_tracks.empty() || !g_Blackboard) return;
  g_Blackboard->SetOverrides(&_values);
  _handedToBlackboard = true;
  size_t keyed = 0;
  for (const SyncTrack& track : _tracks) {
    keyed += track.keys.empty() ? 0 : 1;
    // Kept all the same: the editor shows it, and a later blackboard may hold the value.
    if (const std::string problem = TrackTargetProblem(*g_Blackboard, track.name); !problem.empty()) {
      LOG_WARN_NP << "sync: track " << track.name << " drives nothing: " << problem;
    }
  }
  LOG_INFO_NP << "sync: " << _tracks.size() << " tracks from " << store.Describe(TRACK_LIST_NAME) << ", " << keyed
              << " with keys";
}

bool SyncSession::Connect(const std::string& host, uint16_t port) {
  _client = std::make_unique<SyncClient>(_tracks);
  if (_client->Open(host, port)) return true;
  // Without a client, Frame skips the editor but still puts the track values.
  _client.reset();
  return false;
}

void SyncSession::Frame(DemoEngine& engine, int64_t now) {
  if (_client) {
    const EditorRequests asked = _client->Poll(now);
    if (asked.setPaused && asked.paused != engine.IsPaused()) engine.SetPaused(asked.paused);
    if (asked.seek) engine.Seek(EditorSeekTarget(engine, _timing.TicksAt(asked.row)));
    if (asked.save) Save();
    _client->ReportRow(_timing.WholeRowAt(engine.Pos()), !engine.IsPaused());
  }
  if (_handedToBlackboard) PutTrackValues(_tracks, _timing.RowAt(engine.Pos()), _values);
}

void SyncSession::Moved(DemoEngine& engine) {
  if (_client) _client->ReportRow(_timing.WholeRowAt(engine.Pos()), !engine.IsPaused(), true);
}

void SyncSession::Save() {
  size_t written = 0;
  // The count is logged on failure too, as in "3 of 5 tracks".
  if (SaveTracks(_tracks, _saveFolder, &written)) {
    LOG_INFO_NP << "sync: saved " << written << " tracks to " << _saveFolder << _saveNote;
  } else {
    LOG_WARN_NP << "sync: saved " << written << " of " << _tracks.size() << " tracks to " << _saveFolder;
  }
}

}  // namespace kelv
