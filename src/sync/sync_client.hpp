#pragma once
// The demo's end of a sync-tracker editor: connects to it, asks for the production's tracks, keeps
// their keys as the editor edits them, and reports the demo's row so the editor's cursor follows
// the music. It never waits: Poll, once a frame between two frames, does whatever the connection
// allows right now. While the editor is absent it tries again every RETRY_TIME, and the demo plays
// on with the keys it has.
//
//   std::vector<SyncTrack> tracks = LoadTracks(TrackStore::Archive());
//   SyncClient client(tracks);
//   client.Open("localhost", 1338);
//   ... every frame:
//   const EditorRequests asked = client.Poll(platform::PerformanceCounter());
//   if (asked.seek) engine.Seek(timing.TicksAt(asked.row));
//   client.ReportRow(timing.WholeRowAt(engine.Pos()), !engine.IsPaused());
//
// A command that is malformed or out of range (an unknown command byte, a track index the demo never
// asked for, an interpolation or pause byte past the protocol's, a name over MAX_TRACK_NAME) or a
// connection that closes mid-command drops the connection with one log line; the keys keep what
// they had, and the next attempt comes RETRY_TIME later. On every new connection the tracks start
// again from what the editor sends, so they show exactly the editor's keys.
//
// Two keys are refused with one log line while the connection stays: a key whose value is not a
// finite number (its row then has no key in the demo, as the editor keeps no usable one there), and
// a key on a new row of a track that already holds MOST_KEYS_A_TRACK (said once a track).
//
// A host name may stand for several addresses (localhost for ::1 and 127.0.0.1, an editor listening
// on one of them): each attempt tries them in the system's order, each for up to RETRY_TIME.
//
// The client does not know the engine: seeks, pauses and saves come back as requests for the
// application to carry out. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/network/tcp_socket.hpp"
#include "platform/system/clock.hpp"
#include "sync/command_reader.hpp"
#include "sync/track.hpp"

namespace kelv {

// What the editor asked of the demo since the last poll; the latest of each kind counts.
struct EditorRequests {
  bool seek = false;
  uint32_t row = 0;  // with seek: the row to go to
  bool setPaused = false;
  bool paused = false;  // with setPaused
  bool save = false;    // write every track to its file
};

class SyncClient {
 public:
  static constexpr int64_t RETRY_TIME = 2 * platform::PERFORMANCE_FREQUENCY;  // ticks
  static constexpr size_t MOST_BYTES_A_FRAME = 64 * 1024;  // the rest waits for the next frame
  static constexpr size_t MOST_BYTES_UNSENT = 1024 * 1024;  // an editor that stops reading is dropped
  static constexpr uint16_t DEFAULT_PORT = 1338;

  // The tracks are the client's to edit from now on, in the order they are asked for; they must
  // outlive it.
  explicit SyncClient(std::vector<SyncTrack>& tracks) : _tracks(tracks) {}

  // Looks the editor's addresses up (an empty host is localhost). A name may take a moment to look
  // up, so this is done once, at start-up. False with one log line when the address is unknown.
  bool Open(const std::string& host, uint16_t port);
  // Looks for the editor at these addresses, in this order; `name` says where in messages.
  void Open(std::vector<platform::TcpAddress> addresses, const std::string& name);

  // Connects or tries again, sends what waits to be sent, reads what has arrived and carries out
  // the key edits in it; returns what else the editor asked. `now` is the real-time clock in ticks.
  EditorRequests Poll(int64_t now);

  // The demo's row this frame: sent when it changed while playing, or whenever `moved` (the demo
  // went there by itself: a seek from the keyboard or a loop).
  void ReportRow(uint32_t row, bool playing, bool moved = false);

  bool Connected() const { return _state == READY; }
  // The address connected to or being tried.
  const std::string& Address() const { return _addresses[_tried].text; }

 private:
  enum State { WAITING, CONNECTING, GREETING, READY };

  void StartAttempt(int64_t now);
  void TryAddresses(int64_t now, std::string why);
  void OnConnected(int64_t now);
  void Drop(const std::string& why, int64_t now);
  bool Flush(int64_t now);
  void Receive(int64_t now, EditorRequests& requests);
  bool Carry(const SyncMessage& message, EditorRequests& requests, std::string& problem);
  void SetKey(uint32_t track, const TrackKey& key);

  std::vector<SyncTrack>& _tracks;
  std::vector<bool> _fullReported;  // per track: its "holds the most keys" said on this connection
  std::vector<platform::TcpAddress> _addresses{1};
  std::string _name;            // the editor's host and port, for messages
  size_t _tried = 0;            // the address being tried, or connected to
  std::string _failures;        // this attempt's, address by address
  platform::TcpSocket _socket;
  CommandReader _reader;
  std::string _greeting;   // the editor's answer, as it arrives
  std::string _outgoing;   // bytes the socket has not taken yet
  State _state = WAITING;
  bool _opened = false;
  bool _absenceReported = false;  // "no editor" is said once, not every RETRY_TIME
  int64_t _now = 0;          // the clock at the last poll
  int64_t _attemptStart = 0;  // of the address being tried
  int64_t _nextAttempt = 0;
  int64_t _lastRow = -1;     // the row last sent; -1: none on this connection
  bool _rowOwed = false;     // a new connection hears the row even while paused
};

}  // namespace kelv
