/*
 * Talks to a sync-tracker editor over TCP and keeps the tracks' keys as the editor sets them. Poll
 * drives the states: WAITING for the next attempt, CONNECTING through the addresses in turn,
 * GREETING until the editor's greeting is whole, then READY; Drop leads back to WAITING. Keys
 * change the tracks at once, while seek, pause and save requests go back to the caller in
 * EditorRequests. Output gathers in _outgoing, which Flush sends as far as the socket takes it.
 */
#include "sync/sync_client.hpp"

#include <algorithm>
#include <cmath>

#include "core/log.hpp"

namespace kelv {

// The name is resolved only here; later attempts reuse the stored addresses. When resolving fails,
// this call leaves the client unopened, and an unopened client's Poll does nothing.
bool SyncClient::Open(const std::string& host, uint16_t port) {
  std::vector<platform::TcpAddress> addresses;
  std::string error;
  if (!platform::ResolveTcpAddresses(host, port, addresses, error)) {
    LOG_WARN_NP << "sync: " << error << "; playing without the editor";
    return false;
  }
  Open(std::move(addresses), (host.empty() ? "localhost" : host) + ":" + std::to_string(port));
  return true;
}

void SyncClient::Open(std::vector<platform::TcpAddress> addresses, const std::string& name) {
  if (addresses.empty()) return;
  _addresses = std::move(addresses);
  _name = name;
  _opened = true;
  std::string where = _addresses[0].text;
  for (size_t i = 1; i < _addresses.size(); ++i) where += ", then " + _addresses[i].text;
  LOG_INFO_NP << "sync: looking for the editor at " << where << " (" << _tracks.size() << " tracks)";
}

EditorRequests SyncClient::Poll(int64_t now) {
  EditorRequests requests;
  _now = now;
  if (!_opened) return requests;
  if (_state == WAITING) {
    if (now < _nextAttempt) return requests;
    // When a connection starts, the state is CONNECTING and its progress is checked in this same
    // call. When no address could start, the state stays WAITING, and the steps below do nothing.
    StartAttempt(now);
  }
  if (_state == CONNECTING) {
    std::string error;
    const platform::TcpSocket::State state = _socket.PollConnect(error);
    if (state == platform::TcpSocket::CLOSED) {
      ++_tried;
      TryAddresses(now, error);
      return requests;
    }
    if (state == platform::TcpSocket::CONNECTING) {
      // Each address gets its own RETRY_TIME, as TryAddresses sets _attemptStart anew for each.
      if (now - _attemptStart >= RETRY_TIME) {
        _socket.Close();
        ++_tried;
        TryAddresses(now, "no answer");
      }
      return requests;
    }
    OnConnected(now);
  }
  // Counted from the start of the connect, not from its completion: a connect that took almost one
  // RETRY_TIME still leaves the editor about another one to greet.
  if (_state == GREETING && now - _attemptStart >= RETRY_TIME + RETRY_TIME) {
    Drop("connected, but no greeting came back", now);
    return requests;
  }
  if (!Flush(now)) return requests;
  Receive(now, requests);
  // Sends what Receive has just queued, such as the track requests, without waiting for the next
  // poll.
  if (_state != WAITING) Flush(now);
  return requests;
}

void SyncClient::StartAttempt(int64_t now) {
  // Set when the attempt starts, so time spent on the addresses counts towards the wait. If two
  // addresses each use up RETRY_TIME, the next attempt is due as soon as this one fails.
  _nextAttempt = now + RETRY_TIME;
  _tried = 0;
  _failures.clear();
  TryAddresses(now, {});
}

// From the address `_tried` on, the first whose connection could start; `why` is the reason the
// one before it failed. After the last, the attempt has failed.
void SyncClient::TryAddresses(int64_t now, std::string why) {
  for (;;) {
    if (!why.empty()) {
      // The reason belongs to the address before _tried, so a caller that passes one must have
      // advanced _tried first.
      _failures += (_failures.empty() ? "" : "; ") + _addresses[_tried - 1].text + ": " + why;
    }
    if (_tried == _addresses.size()) {
      _tried = 0;
      Drop(_failures, now);
      return;
    }
    _attemptStart = now;
    why.clear();
    if (_socket.Connect(_addresses[_tried], why)) {
      _state = CONNECTING;
      return;
    }
    ++_tried;
  }
}

void SyncClient::OnConnected(int64_t) {
  _state = GREETING;
  _greeting.clear();
  _reader.Clear();
  _outgoing.assign(DEMO_GREETING);
}

// Ends the connection or the failed attempt and discards both directions' leftover bytes, so none
// reach the next connection. The tracks keep their keys until another editor greeting is complete.
void SyncClient::Drop(const std::string& why, int64_t now) {
  const bool wasTalking = _state == GREETING || _state == READY;
  _socket.Close();
  _reader.Clear();
  _outgoing.clear();
  _state = WAITING;
  // After a conversation the old _nextAttempt may be long past, so a full RETRY_TIME is added from
  // now; a failed attempt keeps the time StartAttempt set. An absence is logged once, until a
  // connection reaches READY again.
  _nextAttempt = std::max(_nextAttempt, now + (wasTalking ? RETRY_TIME : 0));
  if (wasTalking) {
    LOG_WARN_NP << "sync: dropped the editor at " << Address() << ": " << why << "; trying again every 2 s";
    _absenceReported = true;
  } else if (!_absenceReported) {
    LOG_INFO_NP << "sync: no editor at " << _name << " (" << why << "); trying again every 2 s";
    _absenceReported = true;
  }
}

// False only when the connection was dropped. A partial send is normal: the unsent rest stays at
// the front of _outgoing for the next call.
bool SyncClient::Flush(int64_t now) {
  if (_outgoing.empty() || _state == WAITING || _state == CONNECTING) return true;
  std::string error;
  const int64_t sent = _socket.Send(_outgoing.data(), _outgoing.size(), error);
  if (sent < 0) {
    Drop(error, now);
    return false;
  }
  _outgoing.erase(0, size_t(sent));
  if (_outgoing.size() > MOST_BYTES_UNSENT) {
    Drop("the editor stopped reading", now);
    return false;
  }
  return true;
}

void SyncClient::Receive(int64_t now, EditorRequests& requests) {
  char buffer[4096];
  size_t total = 0;
  // Bounds the work of one poll. The test comes before each read, so the last read may pass the
  // limit by less than one buffer.
  while (total < MOST_BYTES_A_FRAME && _state != WAITING) {
    std::string error;
    const int64_t got = _socket.Receive(buffer, sizeof buffer, error);
    if (got == 0) return;
    if (got < 0) {
      const bool midCommand = _reader.Pending() > 0 || (_state == GREETING && !_greeting.empty());
      Drop(midCommand ? "the connection closed in the middle of a command" : error, now);
      return;
    }
    total += size_t(got);
    const char* bytes = buffer;
    size_t count = size_t(got);
    if (_state == GREETING) {
      // Takes no more than the greeting still lacks; the rest of the read is already commands.
      // With 7 of the 12 bytes held and 20 arriving, 5 complete the greeting and 15 go to the
      // reader.
      const size_t take = std::min(count, EDITOR_GREETING.size() - _greeting.size());
      _greeting.append(bytes, take);
      bytes += take;
      count -= take;
      if (_greeting.size() < EDITOR_GREETING.size()) continue;
      if (_greeting != EDITOR_GREETING) {
        Drop("it did not answer as a sync-tracker editor does", now);
        return;
      }
      // The editor's keys are the ones in force while it is connected: it sends them for every
      // track asked for, so the tracks start empty.
      _fullReported.assign(_tracks.size(), false);
      // The requests must go out in the order of _tracks, because the editor's commands name a
      // track by its place in that order and Carry uses that number as the index.
      for (SyncTrack& track : _tracks) {
        track.keys.clear();
        _outgoing += char(SyncCommand::GET_TRACK);
        AppendU32(_outgoing, uint32_t(track.name.size()));
        _outgoing += track.name;
      }
      _state = READY;
      _lastRow = -1;
      // Makes the next ReportRow send its row even while paused, so the editor learns where the
      // demo stands.
      _rowOwed = true;
      _absenceReported = false;
      LOG_INFO_NP << "sync: connected to the editor at " << Address() << ", asked for " << _tracks.size()
                  << " tracks";
    }
    _reader.Append(bytes, count);
    SyncMessage message;
    std::string problem;
    // Drains every whole command, so bytes still pending when the connection closes mean a command
    // was cut short.
    for (;;) {
      const CommandReader::Result result = _reader.Next(message, problem);
      if (result == CommandReader::INCOMPLETE) break;
      if (result == CommandReader::MALFORMED || !Carry(message, requests, problem)) {
        Drop(problem, now);
        return;
      }
    }
  }
}

// Applies one command; false, with the reason in problem, makes Receive drop the connection.
// Several seeks or pauses in one poll overwrite each other, so the caller sees the last.
bool SyncClient::Carry(const SyncMessage& message, EditorRequests& requests, std::string& problem) {
  const bool keyed = message.command == SyncCommand::SET_KEY || message.command == SyncCommand::DELETE_KEY;
  // Checked before the switch, as both key commands index _tracks with the number received.
  if (keyed && message.track >= _tracks.size()) {
    problem = "a key for track " + std::to_string(message.track) + ", which was never asked for (" +
              std::to_string(_tracks.size()) + " were)";
    return false;
  }
  switch (message.command) {
    case SyncCommand::SET_KEY: SetKey(message.track, message.key); break;
    case SyncCommand::DELETE_KEY: _tracks[message.track].DeleteKey(message.key.row); break;
    case SyncCommand::SET_ROW:
      requests.seek = true;
      requests.row = message.row;
      _lastRow = message.row;  // where the editor already is: not sent back
      break;
    case SyncCommand::PAUSE:
      requests.setPaused = true;
      requests.paused = message.pause;
      break;
    case SyncCommand::SAVE_TRACKS: requests.save = true; break;
    case SyncCommand::GET_TRACK:
      problem = "it sent a track request, which only a demo sends";
      return false;
  }
  return true;
}

void SyncClient::SetKey(uint32_t index, const TrackKey& key) {
  SyncTrack& track = _tracks[index];
  if (!std::isfinite(key.value)) {
    // The editor keeps no usable key on that row either: a key the row held before goes too.
    track.DeleteKey(key.row);
    LOG_WARN_NP << "sync: refused the key on row " << key.row << " of " << track.name
                << ": its value is not a finite number";
    return;
  }
  // The warning comes once per track and connection, since the flags are reset when the greeting
  // completes.
  if (!track.SetKey(key) && !_fullReported[index]) {
    _fullReported[index] = true;
    LOG_WARN_NP << "sync: " << track.name << " holds " << MOST_KEYS_A_TRACK
                << " keys, the most a track takes; keys on new rows are refused";
  }
}

void SyncClient::ReportRow(uint32_t row, bool playing, bool moved) {
  if (_state != READY) return;
  // A jump or an owed row is sent regardless; otherwise only a changed row while playing. After
  // the editor seeks to row 64, a plain report of 64 is skipped and 65 is sent.
  if (!moved && !_rowOwed && (!playing || int64_t(row) == _lastRow)) return;
  _outgoing += char(SyncCommand::SET_ROW);
  AppendU32(_outgoing, row);
  _lastRow = row;
  _rowOwed = false;
  Flush(_now);  // now rather than at the next poll: the editor's cursor is a frame closer
}

}  // namespace kelv
