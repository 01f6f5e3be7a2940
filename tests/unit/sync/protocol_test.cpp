// The demo against a small sync-tracker editor written here: a loopback listener on a free port
// that speaks the protocol by hand. The demo side is the application's: a SyncSession over a real
// engine (on a counter the test moves) and a blackboard that an effect reads every frame.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/sync_session.hpp"
#include "blackboard/blackboard.hpp"
#include "engine/demo_engine.hpp"
#include "platform/network/tcp_socket.hpp"
#include "unit/sync/editor_bytes.hpp"
#include "unit/sync/sync_test_util.hpp"

namespace kelv {
namespace {

namespace fs = std::filesystem;
using namespace test;

constexpr int64_t MS = COUNTER_FREQUENCY / 1000;
constexpr int64_t SECOND = COUNTER_FREQUENCY;
// Rounds of the frame loop a test waits for the other end of a loopback connection, a millisecond
// apart: far more than it takes, so that only a fault uses them up.
constexpr int PATIENCE = 5000;

const char* const TRACKS = "fx.speed\nfx.dir.y\n# not a track\nfx.unused\n";

// Reads the two values the tracks drive, every update, as an effect does.
class ReadingEffect : public BaseEffect {
 public:
  ReadingEffect() : BaseEffect("reader", "", 0) {}
  const char* FactoryName() const override { return "reader"; }
  bool Update(const UpdateState&) override {
    speed = g_Blackboard->GetFloat("fx.speed", 0);
    dir = g_Blackboard->GetVec3("fx.dir");
    return true;
  }
  float speed = 0;
  vec3 dir = {};
};

// The editor: listens, takes one connection at a time, and keeps what the demo sent.
class Editor {
 public:
  Editor() {
    std::string error;
    EXPECT_TRUE(_listener.Listen(0, error)) << error;
  }
  uint16_t Port() const { return _listener.Port(); }
  bool Connected() const { return _connection.Status() == platform::TcpSocket::CONNECTED; }

  // Takes a waiting connection and whatever the demo sent.
  void Pump() {
    if (!Connected()) {
      if (_listener.Accept(_connection)) ++accepted;
      return;
    }
    char buffer[4096];
    std::string error;
    for (int64_t got; (got = _connection.Receive(buffer, sizeof buffer, error)) != 0;) {
      if (got < 0) {
        _connection.Close();
        ++closedByDemo;
        return;
      }
      inbox.append(buffer, size_t(got));
    }
  }
  void Send(const std::string& bytes) {
    std::string error;
    for (size_t sent = 0; sent < bytes.size();) {
      const int64_t n = _connection.Send(bytes.data() + sent, bytes.size() - sent, error);
      ASSERT_GE(n, 0) << error;
      sent += size_t(n);
    }
  }
  void Close() { _connection.Close(); }

  // Takes `size` bytes off the front of the inbox; empty while they have not all arrived.
  std::string Take(size_t size) {
    if (inbox.size() < size) return {};
    std::string front = inbox.substr(0, size);
    inbox.erase(0, size);
    return front;
  }

  std::string inbox;
  int accepted = 0;
  int closedByDemo = 0;

 private:
  platform::TcpListener _listener;
  platform::TcpSocket _connection;
};

class SyncProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    _blackboard.LoadFromMemory("namespace fx { float speed = 1.5; vec3 dir = {1, 2, 3}; }", nullptr);
    g_Blackboard = &_blackboard;
    std::ofstream(_folder / "tracks.txt") << TRACKS;
    _engine.SetCounterSource(&_counter);
    _engine.AddEffect(_effect, 0, 1000 * SECOND);
    _engine.ResetTimeline();
    _engine.Start();
  }
  void TearDown() override {
    _session.reset();
    g_Blackboard = nullptr;
  }

  // The demo as the application starts it with --sync, the editor at its address.
  void StartDemo() {
    _session = std::make_unique<SyncSession>();
    _session->Start(TrackStore::Folder(_folder.string()), RowTiming(), (_folder / "saved").string());
    ASSERT_TRUE(_session->Connect("127.0.0.1", _editor.Port()));
  }
  // One frame of the demo (its real-time clock a millisecond on), and the editor's turn.
  void Frame() {
    _now += MS;
    _session->Frame(_engine, _now);
    _engine.Tick();
    _editor.Pump();
  }
  // Frames until the condition holds; false when patience runs out.
  bool FramesUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < PATIENCE; ++i) {
      if (condition()) return true;
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
  }
  // The handshake and the track requests, as the editor sees them.
  void Handshake() {
    ASSERT_TRUE(FramesUntil([&] { return _editor.inbox.size() >= DEMO_GREETING.size(); }));
    EXPECT_EQ(_editor.Take(DEMO_GREETING.size()), "hello, synctracker!");
    EXPECT_EQ(_editor.inbox, "") << "the demo asked before the editor answered";
    _editor.Send("hello, demo!");
    const std::string requests =
        GetTrackBytes("fx.speed") + GetTrackBytes("fx.dir.y") + GetTrackBytes("fx.unused");
    ASSERT_TRUE(FramesUntil([&] { return _editor.inbox.size() >= requests.size(); }));
    EXPECT_EQ(_editor.Take(requests.size()), requests);
    EXPECT_TRUE(_session->Client()->Connected());
  }
  // The next SET_ROW the demo sent, or -1 when none came.
  int64_t NextReportedRow() {
    if (!FramesUntil([&] { return _editor.inbox.size() >= 5; })) return -1;
    const std::string bytes = _editor.Take(5);
    EXPECT_EQ(bytes[0], '\x03');
    return int64_t(uint8_t(bytes[1])) << 24 | int64_t(uint8_t(bytes[2])) << 16 | int64_t(uint8_t(bytes[3])) << 8 |
           int64_t(uint8_t(bytes[4]));
  }
  // More bytes than a connection holds at once: the demo's frames take them as they go.
  void SendInPieces(const std::string& bytes) {
    constexpr size_t PIECE = 16 * 1024;
    for (size_t sent = 0; sent < bytes.size(); sent += PIECE) {
      _editor.Send(bytes.substr(sent, PIECE));
      Frame();
    }
  }
  // Frames until the effect reads a speed; false when it never does.
  bool SpeedBecomes(float speed) {
    return FramesUntil([&] { return _effect->speed == speed; });
  }

  const fs::path _folder = TestFolder();
  Blackboard _blackboard;
  ManualCounter _counter;
  DemoEngine _engine;
  ReadingEffect* _effect = new ReadingEffect();  // the engine's
  Editor _editor;
  std::unique_ptr<SyncSession> _session;
  int64_t _now = 0;
};

TEST_F(SyncProtocol, HandshakeThenTheTracksInTheListsOrderThenTheRow) {
  StartDemo();
  Handshake();
  // A new connection tells the editor where the demo is, so its cursor starts there.
  EXPECT_EQ(NextReportedRow(), 0);
}

// A listed name the blackboard holds no value for is kept (the editor shows it) and warned of once.
TEST_F(SyncProtocol, ATrackThatDrivesNothingIsSaidAtTheStart) {
  LogLines log;
  StartDemo();
  EXPECT_EQ(_session->Tracks().size(), 3u);
  const std::vector<std::string> expected = {
      "sync: track fx.unused drives nothing: no value of that name in the blackboard"};
  std::vector<std::string> warned;
  for (const std::string& line : log.lines) {
    if (line.find("drives nothing") != std::string::npos) warned.push_back(line);
  }
  EXPECT_EQ(warned, expected);
}

TEST_F(SyncProtocol, KeysSetAndDeletedChangeWhatTheEffectReads) {
  StartDemo();
  Frame();
  EXPECT_EQ(_effect->speed, 1.5f);  // no keys yet: the blackboard's own
  Handshake();

  _editor.Send(SetKeyBytes(0, 0, 5.0f, 0));
  ASSERT_TRUE(SpeedBecomes(5.0f));
  // A component track changes that component of the vector read only.
  _editor.Send(SetKeyBytes(1, 0, -7.0f, 0));
  ASSERT_TRUE(FramesUntil([&] { return _effect->dir.y == -7.0f; }));
  EXPECT_EQ(_effect->dir.x, 1.0f);
  EXPECT_EQ(_effect->dir.z, 3.0f);

  // Between keys by the first key's interpolation, at the demo's row: 1 s is row 16 of 32.
  _editor.Send(SetKeyBytes(0, 0, 0.0f, 1) + SetKeyBytes(0, 32, 8.0f, 0));
  _counter.Set(1 * SECOND);
  ASSERT_TRUE(SpeedBecomes(4.0f)) << _effect->speed;  // linear, halfway from 0 to 8
  _editor.Send(DeleteKeyBytes(0, 0));
  ASSERT_TRUE(SpeedBecomes(8.0f));  // only the key at row 32 is left

  _editor.Send(DeleteKeyBytes(0, 32) + DeleteKeyBytes(1, 0));
  ASSERT_TRUE(SpeedBecomes(1.5f));  // no keys again: the blackboard's own
  EXPECT_EQ(_effect->dir.y, 2.0f);
}

TEST_F(SyncProtocol, SetRowSeeksTheEngineAndPausePausesIt) {
  StartDemo();
  Handshake();
  EXPECT_EQ(NextReportedRow(), 0);

  _editor.Send(SetRowBytes(48));
  ASSERT_TRUE(FramesUntil([&] { return _engine.Pos() == 3 * SECOND; }));  // 48 rows at 16 a second

  _editor.Send(PauseBytes(1));
  ASSERT_TRUE(FramesUntil([&] { return _engine.IsPaused(); }));
  _counter.Advance(2 * SECOND);
  Frame();
  EXPECT_EQ(_engine.Pos(), 3 * SECOND) << "the demo clock ran while paused";
  // A seek while paused, by the editor, moves the clock and stays paused.
  _editor.Send(SetRowBytes(8));
  ASSERT_TRUE(FramesUntil([&] { return _engine.Pos() == SECOND / 2; }));
  EXPECT_TRUE(_engine.IsPaused());
  // A seek of the demo's own (a key) is reported, paused or not.
  _engine.Seek(4 * SECOND);
  _session->Moved(_engine);
  EXPECT_EQ(NextReportedRow(), 64);

  _editor.Send(PauseBytes(0));
  ASSERT_TRUE(FramesUntil([&] { return !_engine.IsPaused(); }));
  _counter.Advance(SECOND / 4);
  EXPECT_EQ(NextReportedRow(), 68);  // playing: every change of row is reported
  // Rows the editor sought to are where its cursor already is: they are not sent back.
  EXPECT_EQ(_editor.inbox, "");
}

// An over-long number typed into an editor's cell becomes infinity there. The key is refused (its
// row has no key in the demo) with one line, and the connection and the other keys stay.
TEST_F(SyncProtocol, AKeyWithoutAFiniteValueIsRefusedWithOneLineAndTheConnectionStays) {
  StartDemo();
  Handshake();
  _editor.Send(SetKeyBytes(0, 0, 0.0f, 1) + SetKeyBytes(0, 32, 8.0f, 0));
  _counter.Set(1 * SECOND);  // row 16
  const float values[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  float marker = 10;
  for (const float value : values) {
    _editor.Send(SetKeyBytes(0, 16, 100.0f, 1));
    ASSERT_TRUE(SpeedBecomes(100.0f));
    LogLines log;
    // The refused key replaces the one on row 16 in the editor; a key after it still arrives.
    _editor.Send(SetKeyBytes(0, 16, value, 1) + SetKeyBytes(1, 0, ++marker, 0));
    ASSERT_TRUE(FramesUntil([&] { return _effect->dir.y == marker; })) << value;
    EXPECT_EQ(_effect->speed, 4.0f) << value << ": halfway from row 0 to row 32, as the editor's other keys say";
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"sync: refused the key on row 16 of fx.speed: its value is not a finite number"}))
        << value;
    EXPECT_TRUE(_session->Client()->Connected()) << value;
  }
  EXPECT_EQ(_editor.closedByDemo, 0);
  EXPECT_EQ(_editor.accepted, 1);
}

// Keys on descending rows, each put first: the most costly order. The track takes its most, says so
// once, and still takes changes to the rows it holds; other tracks and the connection are unaffected.
TEST_F(SyncProtocol, ATrackTakesAtMostItsKeysAndSaysSoOnce) {
  StartDemo();
  Handshake();
  LogLines log;
  const uint32_t sent = MOST_KEYS_A_TRACK + 10;
  std::string keys;
  for (uint32_t row = sent; row >= 1; --row) keys += SetKeyBytes(0, row, float(row), 1);
  keys += SetKeyBytes(0, sent, -1.0f, 0) + SetKeyBytes(1, 0, -3.0f, 0);
  SendInPieces(keys);
  ASSERT_TRUE(FramesUntil([&] { return _effect->dir.y == -3.0f; }));
  const std::vector<TrackKey>& held = _session->Tracks()[0].keys;
  ASSERT_EQ(held.size(), MOST_KEYS_A_TRACK);
  EXPECT_EQ(held.front().row, 11u) << "the keys past the most, the last sent, are the ones refused";
  EXPECT_EQ(held.back(), (TrackKey{sent, -1.0f, Interpolation::STEP}));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"sync: fx.speed holds 8192 keys, the most a track takes; keys on "
                                                 "new rows are refused"}));
  EXPECT_TRUE(_session->Client()->Connected());
}

// An editor's cursor past the demo's last row (its document longer than the demo, a stray key): the
// demo holds its last moment, or wraps to the loop's start as its clock does while looping. Looked
// at right after the seek, before a tick, as the main loop asks whether the demo is over.
TEST_F(SyncProtocol, AnEditorsSeekPastTheEndNeverEndsTheDemo) {
  const int64_t end = 1000 * SECOND;  // the effect's, row 16000
  const struct {
    const char* name;
    int64_t loopStart, loopEnd;
    uint32_t row;
    int64_t expected;
  } cases[] = {
      {"just past the end", 0, 0, 16001, end - 1},
      {"at the end", 0, 0, 16000, end - 1},
      {"the last row", 0, 0, UINT32_MAX, end - 1},
      {"before the end", 0, 0, 15984, end - SECOND},
      {"looping, past the timeline", 10 * SECOND, 2000 * SECOND, 20000, 10 * SECOND},
      {"looping, past the loop and the timeline", 10 * SECOND, 20 * SECOND, 20000, 10 * SECOND},
      {"looping, past the loop", 10 * SECOND, 20 * SECOND, 480, 10 * SECOND},
      {"looping, inside the loop", 10 * SECOND, 20 * SECOND, 240, 15 * SECOND},
  };
  StartDemo();
  Handshake();
  for (const auto& c : cases) {
    _engine.SetLoop(c.loopStart, c.loopEnd);
    _engine.Seek(5 * SECOND);
    _editor.Send(SetRowBytes(c.row));
    for (int i = 0; i < PATIENCE && _engine.Pos() == 5 * SECOND; ++i) {
      _now += MS;
      _session->Frame(_engine, _now);
      if (_engine.Pos() != 5 * SECOND) break;
      _engine.Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(_engine.Pos(), c.expected) << c.name;
    EXPECT_FALSE(_engine.IsFinished()) << c.name;
    _engine.Tick();
    EXPECT_FALSE(_engine.IsFinished()) << c.name;
  }
}

TEST_F(SyncProtocol, SavedTracksPlayBackWithoutTheEditor) {
  StartDemo();
  Handshake();
  _editor.Send(SetKeyBytes(0, 0, 2.0f, 1) + SetKeyBytes(0, 16, 6.0f, 0) + SetKeyBytes(1, 4, 0.5f, 3));
  _editor.Send(SaveBytes());
  const fs::path saved = _folder / "saved";
  ASSERT_TRUE(FramesUntil([&] { return fs::exists(saved / "fx.unused.track"); }));
  for (const char* name : {"fx.speed.track", "fx.dir.y.track", "fx.unused.track"}) {
    EXPECT_TRUE(fs::is_regular_file(saved / name)) << name;
  }
  _counter.Set(SECOND / 2);  // row 8: halfway between the speed's keys
  ASSERT_TRUE(SpeedBecomes(4.0f));

  // A player: no editor, the saved files beside the list.
  _session.reset();
  _editor.Close();
  fs::copy_file(_folder / "tracks.txt", saved / "tracks.txt");
  SyncSession player;
  player.Start(TrackStore::Folder(saved.string()), RowTiming(), saved.string());
  ASSERT_EQ(player.Tracks().size(), 3u);
  EXPECT_EQ(player.Tracks()[0].keys.size(), 2u);
  player.Frame(_engine, _now);
  _engine.Tick();
  EXPECT_EQ(_effect->speed, 4.0f);
  EXPECT_EQ(_effect->dir.y, 0.5f);
  EXPECT_EQ(_effect->dir.x, 1.0f);
}

TEST_F(SyncProtocol, AfterTheEditorGoesAwayTheDemoPlaysOnAndComesBackEveryTwoSeconds) {
  StartDemo();
  Handshake();
  _editor.Send(SetKeyBytes(0, 0, 5.0f, 0));
  ASSERT_TRUE(SpeedBecomes(5.0f));

  LogLines log;
  _editor.Close();
  ASSERT_TRUE(FramesUntil([&] { return !_session->Client()->Connected(); }));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"sync: dropped the editor at 127.0.0.1:" +
                                                 std::to_string(_editor.Port()) +
                                                 ": closed by the other end; trying again every 2 s"}));
  EXPECT_EQ(_effect->speed, 5.0f) << "the keys it had are kept";
  // Not before two seconds of its clock have passed.
  for (int i = 0; i < 100; ++i) Frame();
  EXPECT_EQ(_editor.accepted, 1);
  _now += SyncClient::RETRY_TIME;
  ASSERT_TRUE(FramesUntil([&] { return _editor.accepted == 2; }));
  // The same handshake and the same order on the new connection; the editor's keys are the ones
  // in force again, and this one has none.
  _editor.inbox.clear();
  Handshake();
  ASSERT_TRUE(SpeedBecomes(1.5f));
}

TEST_F(SyncProtocol, APeerThatDoesNotGreetAsAnEditorIsDropped) {
  StartDemo();
  ASSERT_TRUE(FramesUntil([&] { return _editor.inbox.size() >= DEMO_GREETING.size(); }));
  LogLines log;
  _editor.Send("hello, dear!");
  ASSERT_TRUE(FramesUntil([&] { return _editor.closedByDemo == 1; }));
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("it did not answer as a sync-tracker editor does"), std::string::npos) << log.lines[0];
  EXPECT_EQ(_editor.Take(DEMO_GREETING.size()), "hello, synctracker!");
  EXPECT_EQ(_editor.inbox, "") << "tracks were asked of a peer that is no editor";
}

// A port of the loopback that nothing listens on any more: one the system gave a listener just now.
uint16_t ClosedPort() {
  platform::TcpListener gone;
  std::string error;
  return gone.Listen(0, error) ? gone.Port() : 0;
}

// A name may stand for several addresses and the editor listen on one only (localhost for ::1 first,
// an editor on IPv4): each is tried in turn, and the one that answers is the editor's.
TEST(SyncAddresses, EachAddressIsTriedInTurn) {
  Editor editor;  // on 127.0.0.1 only
  const uint16_t closedPort = ClosedPort();
  ASSERT_NE(closedPort, 0);
  std::vector<platform::TcpAddress> addresses;
  for (const auto& [host, port] : {std::pair<const char*, uint16_t>{"::1", editor.Port()},
                                   {"127.0.0.1", closedPort}, {"127.0.0.1", editor.Port()}}) {
    std::vector<platform::TcpAddress> found;
    std::string error;
    ASSERT_TRUE(platform::ResolveTcpAddresses(host, port, found, error)) << error;
    ASSERT_EQ(found.size(), 1u) << host;
    addresses.push_back(found[0]);
  }
  EXPECT_EQ(addresses[0].text, "[::1]:" + std::to_string(editor.Port()));

  std::vector<SyncTrack> tracks = {{"fx.speed", {}}};
  SyncClient client(tracks);
  client.Open(addresses, "localhost:" + std::to_string(editor.Port()));
  int64_t now = 0;
  for (int i = 0; i < PATIENCE && editor.inbox.size() < DEMO_GREETING.size(); ++i) {
    now += MS;
    client.Poll(now);
    editor.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(editor.Take(DEMO_GREETING.size()), "hello, synctracker!");
  EXPECT_EQ(client.Address(), "127.0.0.1:" + std::to_string(editor.Port()));
  EXPECT_LT(now, SyncClient::RETRY_TIME) << "found on the first attempt, not a later one";
}

// When none answers, one line says what each did.
TEST(SyncAddresses, NoneAnsweringIsOneLineNamingEach) {
  const uint16_t closedPort = ClosedPort();
  ASSERT_NE(closedPort, 0);
  std::vector<platform::TcpAddress> addresses;
  std::string error;
  ASSERT_TRUE(platform::ResolveTcpAddresses("127.0.0.1", closedPort, addresses, error)) << error;
  addresses.push_back(addresses[0]);
  std::vector<SyncTrack> tracks;
  SyncClient client(tracks);
  LogLines log;
  client.Open(addresses, "editor:" + std::to_string(closedPort));
  const std::string address = "127.0.0.1:" + std::to_string(closedPort);
  // The clock stands still: no address runs out of time, each is refused.
  for (int i = 0; i < PATIENCE && log.lines.size() < 2; ++i) {
    client.Poll(MS);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "sync: looking for the editor at " + address + ", then " + address + " (0 tracks)");
  EXPECT_EQ(log.lines[1], "sync: no editor at editor:" + std::to_string(closedPort) + " (" + address +
                              ": Connection refused; " + address + ": Connection refused); trying again every 2 s");
}

struct Malformed {
  const char* name;
  std::string bytes;
  bool thenClose;  // the editor closes the connection after the bytes
  const char* reason;
};

void PrintTo(const Malformed& c, std::ostream* out) { *out << c.name; }

class SyncMalformed : public SyncProtocol, public ::testing::WithParamInterface<Malformed> {};

TEST_P(SyncMalformed, DropsTheConnectionWithOneLineAndChangesNothingElse) {
  const Malformed& c = GetParam();
  StartDemo();
  Handshake();
  EXPECT_EQ(NextReportedRow(), 0);
  _editor.Send(SetKeyBytes(0, 0, 5.0f, 0));
  ASSERT_TRUE(SpeedBecomes(5.0f));
  const int64_t position = _engine.Pos();

  LogLines log;
  _editor.Send(c.bytes);
  if (c.thenClose) _editor.Close();
  ASSERT_TRUE(FramesUntil([&] { return !_session->Client()->Connected(); }));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"sync: dropped the editor at 127.0.0.1:" +
                                                 std::to_string(_editor.Port()) + ": " + c.reason +
                                                 "; trying again every 2 s"}));
  if (!c.thenClose) {
    EXPECT_TRUE(FramesUntil([&] { return _editor.closedByDemo == 1; }));
  }
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(_effect->speed, 5.0f);
  EXPECT_EQ(_effect->dir.y, 2.0f);
  EXPECT_EQ(_engine.Pos(), position);
  EXPECT_FALSE(_engine.IsPaused());
  EXPECT_EQ(log.lines.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SyncMalformed,
    ::testing::Values(
        Malformed{"unknown_command_byte", "\x07", false, "unknown command 7"},
        Malformed{"key_for_a_track_never_asked_for", SetKeyBytes(3, 0, 9.0f, 0), false,
                  "a key for track 3, which was never asked for (3 were)"},
        Malformed{"delete_on_a_track_never_asked_for", DeleteKeyBytes(700, 0), false,
                  "a key for track 700, which was never asked for (3 were)"},
        Malformed{"interpolation_past_ramp", SetKeyBytes(0, 0, 9.0f, 9), false, "a key with interpolation 9"},
        Malformed{"pause_flag_past_one", PauseBytes(7), false, "a pause flag of 7"},
        Malformed{"track_request_from_the_editor", GetTrackBytes("fx.speed"), false,
                  "it sent a track request, which only a demo sends"},
        Malformed{"name_length_over_4_KiB", "\x02" + U32(4097), false, "a track name of 4097 bytes (at most 4096)"},
        // A whole command (play, while playing), then half of one, then the end of the connection.
        Malformed{"closed_mid_command", PauseBytes(0) + SetKeyBytes(0, 0, 9.0f, 0).substr(0, 6), true,
                  "the connection closed in the middle of a command"}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelv
