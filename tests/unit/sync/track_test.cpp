// The pure parts of the sync tracks: values between keys, key edits, the track file, the track list
// and the rows of demo time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "blackboard/blackboard.hpp"
#include "platform/system/utf8_path.hpp"
#include "sync/protocol.hpp"
#include "sync/row_timing.hpp"
#include "sync/track.hpp"
#include "sync/track_file.hpp"
#include "sync/track_list.hpp"
#include "sync/track_store.hpp"
#include "unit/sync/sync_test_util.hpp"

namespace kelv {
namespace {

using I = Interpolation;

// Keys at rows 10 and 20, from 2 to 6, with the first key's interpolation varied.
SyncTrack TwoKeys(Interpolation first) { return {"t", {{10, 2.0f, first}, {20, 6.0f, I::STEP}}}; }

// TwoKeys spans ten rows and a rise of four, so the expected value is 2 + 4 times the shaped t. At
// row 12.5, t is 0.25: smooth gives 2 + 4 * 0.15625 = 2.625 and ramp gives 2 + 4 * 0.0625 = 2.25.
// At row 15, smooth and linear both pass through the middle, 4, while ramp has only reached 2 + 4
// * 0.25 = 3.
TEST(TrackValueTest, BetweenKeysByTheFirstKeysInterpolation) {
  const struct {
    Interpolation interpolation;
    double row;
    float expected;
  } cases[] = {
      // t = 0.25 between the keys: linear 0.25, smooth 0.25^2 (3 - 0.5) = 0.15625, ramp 0.0625.
      {I::STEP, 12.5, 2.0f},   {I::LINEAR, 12.5, 3.0f}, {I::SMOOTH, 12.5, 2.625f}, {I::RAMP, 12.5, 2.25f},
      {I::STEP, 19.999, 2.0f}, {I::LINEAR, 15, 4.0f},   {I::SMOOTH, 15, 4.0f},     {I::RAMP, 15, 3.0f},
      // At a key its own value, whatever the interpolation.
      {I::SMOOTH, 10, 2.0f},   {I::RAMP, 20, 6.0f},
      // Before the first key the first value; at or after the last, the last.
      {I::LINEAR, 0, 2.0f},    {I::LINEAR, 9.99, 2.0f}, {I::LINEAR, 20, 6.0f},     {I::LINEAR, 1e9, 6.0f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(TwoKeys(c.interpolation).ValueAt(c.row), c.expected)
        << "interpolation " << int(c.interpolation) << " at row " << c.row;
  }
}

TEST(TrackValueTest, EdgeTracks) {
  EXPECT_EQ(SyncTrack{}.ValueAt(5), 0.0f);  // no keys
  const SyncTrack one{"t", {{4, 7.0f, I::LINEAR}}};
  // With a single key there is no second one to move towards, so LINEAR must not matter: rows
  // before, on and after row 4 read the same 7.
  for (double row : {0.0, 4.0, 100.0}) EXPECT_EQ(one.ValueAt(row), 7.0f) << row;
  // Three keys: the segment is found by the row, each with its own interpolation.
  const SyncTrack three{"t", {{0, 0.0f, I::LINEAR}, {8, 8.0f, I::STEP}, {16, 0.0f, I::LINEAR}}};
  // Row 4 is halfway through the linear segment from 0 to 8. Row 12 is halfway through the next
  // one, whose first key is STEP, so it still holds 8 instead of falling to 4.
  EXPECT_FLOAT_EQ(three.ValueAt(4), 4.0f);
  EXPECT_FLOAT_EQ(three.ValueAt(12), 8.0f);
  // Comparisons with NaN are false, so a search by row cannot place it. The result must still be a
  // number; the first and the last key both hold 0 here, so the test does not fix which end it
  // comes from.
  EXPECT_FLOAT_EQ(three.ValueAt(std::numeric_limits<double>::quiet_NaN()), 0.0f);
}

TEST(TrackKeysTest, SetAndDeleteKeepRowsAscendingAndOneKeyARow) {
  SyncTrack track{"t", {}};
  // The rows arrive as 8, 2, 5, so one key goes in before the first and one between two others;
  // appending alone would leave them out of order.
  track.SetKey({8, 1.0f, I::LINEAR});
  track.SetKey({2, 2.0f, I::STEP});
  track.SetKey({5, 3.0f, I::RAMP});
  track.SetKey({5, 4.0f, I::SMOOTH});  // replaces the key on row 5
  EXPECT_EQ(track.keys, (std::vector<TrackKey>{{2, 2.0f, I::STEP}, {5, 4.0f, I::SMOOTH}, {8, 1.0f, I::LINEAR}}));
  // Row 6 falls between the keys on rows 5 and 8. A delete that took the next key at or after the
  // row, without comparing rows, would remove the key on row 8.
  track.DeleteKey(6);  // no key there
  track.DeleteKey(2);
  EXPECT_EQ(track.keys, (std::vector<TrackKey>{{5, 4.0f, I::SMOOTH}, {8, 1.0f, I::LINEAR}}));
}

// Keys on rows 0, 1, 2, ...
std::vector<TrackKey> ManyKeys(size_t count) {
  // Row and index are the same number, so keys[5] is the key on row 5. The vector is built
  // directly, not through SetKey, which lets the file tests make one key more than a track takes.
  std::vector<TrackKey> keys(count);
  for (size_t i = 0; i < count; ++i) keys[i] = {uint32_t(i), float(i), I::LINEAR};
  return keys;
}

TEST(TrackKeysTest, ATrackHoldsAtMostItsKeysAndStillTakesChangesToThem) {
  // One key below the limit of 8192: rows 0 to 8190 are taken and a single place is free.
  SyncTrack track{"t", ManyKeys(MOST_KEYS_A_TRACK - 1)};
  EXPECT_TRUE(track.SetKey({100000, 1.0f, I::STEP}));  // the last one it takes
  EXPECT_FALSE(track.SetKey({0xffffffff, 2.0f, I::STEP}));
  // Row 8191 lies between the held rows 8190 and 100000. Together with the refusal just before,
  // past the last key, it shows that a full track refuses a new row wherever it would go.
  EXPECT_FALSE(track.SetKey({MOST_KEYS_A_TRACK - 1, 2.0f, I::STEP}));  // between two: a new row all the same
  EXPECT_EQ(track.keys.size(), MOST_KEYS_A_TRACK);
  EXPECT_EQ(track.keys.back(), (TrackKey{100000, 1.0f, I::STEP}));
  // Replacing a key does not make the track longer, so the row has to be looked up before the
  // limit is applied; otherwise a full track could no longer be edited.
  EXPECT_TRUE(track.SetKey({5, -5.0f, I::RAMP}));  // a row it holds
  EXPECT_EQ(track.keys[5], (TrackKey{5, -5.0f, I::RAMP}));
  // The delete brings the count down to 8191, and the very key on row 0xffffffff that was refused
  // above is then accepted.
  track.DeleteKey(5);
  EXPECT_TRUE(track.SetKey({0xffffffff, 2.0f, I::STEP}));  // room again
  EXPECT_EQ(track.keys.size(), MOST_KEYS_A_TRACK);
}

TEST(TrackFileTest, KeysComeBackAsTheyWentIn) {
  // Row 0xfffffffe would turn negative if a signed type were used on the way, and the four keys
  // cover the four interpolations.
  const std::vector<TrackKey> keys = {
      {0, -1.5f, I::STEP}, {7, 0.0f, I::LINEAR}, {300, 1e6f, I::SMOOTH}, {0xfffffffe, 3.25f, I::RAMP}};
  std::vector<TrackKey> read;
  std::string problem;
  ASSERT_TRUE(DecodeTrackFile(EncodeTrackFile(keys), read, problem)) << problem;
  EXPECT_EQ(read, keys);
  // `read` still holds the four keys from above, so an empty result shows that decoding replaces
  // what is in the vector and does not append to it.
  ASSERT_TRUE(DecodeTrackFile(EncodeTrackFile({}), read, problem)) << problem;
  EXPECT_TRUE(read.empty());
  // A file with exactly the most keys is still valid; the damaged-file cases below cover one key
  // more.
  ASSERT_TRUE(DecodeTrackFile(EncodeTrackFile(ManyKeys(MOST_KEYS_A_TRACK)), read, problem)) << problem;
  EXPECT_EQ(read, ManyKeys(MOST_KEYS_A_TRACK));
}

TEST(TrackFileTest, TheBytesAreLittleEndianNineAKey) {
  // The bytes are a 4-byte key count, then for the key its row (4), its value (4) and its
  // interpolation (1). The row has four different bytes, so a wrong order shows, and 1.0f is
  // 0x3f800000, stored as 00 00 80 3f. RAMP is stored as 3.
  const std::vector<char> bytes = EncodeTrackFile({{0x01020304, 1.0f, I::RAMP}});
  const std::vector<char> expected = {1, 0, 0, 0, 4, 3, 2, 1, 0, 0, char(0x80), 0x3f, 3};
  EXPECT_EQ(bytes, expected);
}

TEST(TrackFileTest, DamagedFilesAreRefusedWithTheReasonAndLeaveTheKeys) {
  // Two keys make 4 + 2 * 9 = 22 bytes. Key 0 has its row at bytes 4 to 7, its value at 8 to 11
  // and its interpolation at 12; the row of key 1 starts at 13. The offsets used below rest on
  // this layout.
  const std::vector<char> good = EncodeTrackFile({{1, 1.0f, I::LINEAR}, {2, 2.0f, I::STEP}});
  // Returns a copy with one byte changed, so `good` stays intact for the other cases.
  auto with = [&](size_t at, char byte) {
    std::vector<char> bytes = good;
    bytes[at] = byte;
    return bytes;
  };
  auto nan = good;
  const float notANumber = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(&nan[8], &notANumber, 4);
  // The size in a message is 4 + 9 * count: a count of 3 takes 31 bytes, and 4294967295 takes
  // 38654705659. Setting byte 13 to 1 gives key 1 the same row as key 0, so an equal row counts as
  // not ascending.
  const struct {
    const char* name;
    std::vector<char> bytes;
    const char* problem;
  } cases[] = {
      {"empty", {}, "shorter than its key count"},
      {"count cut", {2, 0}, "shorter than its key count"},
      {"a key short", std::vector<char>(good.begin(), good.end() - 1), "21 bytes where 2 keys take 22"},
      {"a byte over", [&] { auto b = good; b.push_back(0); return b; }(), "23 bytes where 2 keys take 22"},
      {"count past the bytes", with(0, 3), "22 bytes where 3 keys take 31"},
      // A count whose keys' size would not fit 32 bits: compared in 64, it cannot wrap to a match.
      {"largest count", [&] { auto b = good; b[0] = b[1] = b[2] = b[3] = char(0xff); return b; }(),
       "22 bytes where 4294967295 keys take 38654705659"},
      {"interpolation past ramp", with(12, 4), "key 0 has interpolation 4"},
      {"rows not ascending", with(13, 1), "key 1 (row 1) is not after the one before it"},
      {"value not a number", nan, "key 0 holds no finite value"},
      {"more keys than a track holds", EncodeTrackFile(ManyKeys(MOST_KEYS_A_TRACK + 1)), "8193 keys, more than a track holds (8192)"},
  };
  for (const auto& c : cases) {
    // The vector starts with a key that none of the files contain. A decoder that cleared it or
    // filled it before finding the damage would fail the last check.
    std::vector<TrackKey> keys = {{9, 9.0f, I::STEP}};
    std::string problem;
    EXPECT_FALSE(DecodeTrackFile(c.bytes, keys, problem)) << c.name;
    EXPECT_EQ(problem, c.problem) << c.name;
    EXPECT_EQ(keys, (std::vector<TrackKey>{{9, 9.0f, I::STEP}})) << c.name;
  }
}

TEST(TrackListTest, NamesInOrderWithoutCommentsBlanksAndSpaces) {
  test::LogLines log;
  // The text mixes line endings: one line ends in CR LF, one is blank, one is indented with a tab,
  // and the last has no newline at all. The case of a name is kept.
  const std::vector<std::string> names =
      ReadTrackList("# a comment\n  tunnel.speed \r\n\n\tlandscape.sunDir.y\nBeat-Lo", "tracks.txt");
  EXPECT_EQ(names, (std::vector<std::string>{"tunnel.speed", "landscape.sunDir.y", "Beat-Lo"}));
  // Skipping comments and blank lines is normal, so nothing may be logged for them.
  EXPECT_TRUE(log.lines.empty());
}

TEST(TrackListTest, AByteOrderMarkIsNoPartOfTheFirstName) {
  // A mark left in front of "#" would hide the comment sign and turn the line into a track name.
  // In the literals, a hex escape takes in any hex digits that follow, so "\xBF" is split from a
  // name starting with "f"; "t" and "#" end the escape by themselves.
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"before a name", "\xEF\xBB\xBFtunnel.speed\r\nfx.a\r\n", {"tunnel.speed", "fx.a"}},
      {"before a comment", "\xEF\xBB\xBF# tracks\nfx.a\n", {"fx.a"}},
      {"alone", "\xEF\xBB\xBF", {}},
  };
  for (const auto& c : cases) {
    test::LogLines log;
    EXPECT_EQ(ReadTrackList(c.text, "tracks.txt"), c.names) << c.name;
    EXPECT_TRUE(log.lines.empty()) << c.name;
  }
  // Further in, the bytes are part of a name as any others.
  EXPECT_EQ(ReadTrackList("fx.a\n\xEF\xBB\xBF" "fx.b", "tracks.txt"),
            (std::vector<std::string>{"fx.a", "\xEF\xBB\xBF" "fx.b"}));
}

// A long list is read with each name checked against the ones before it (the benchmark measures
// how long that takes): every repeat is found, on its own line.
TEST(TrackListTest, RepeatsInALongListAreEachLeftOutOnTheirLine) {
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < 20000; ++i) {
    text += "t" + std::to_string(i) + "\n";
    expected.push_back("t" + std::to_string(i));
  }
  text += "t0\nt19999\n  t777 \n";
  test::LogLines log;
  EXPECT_EQ(ReadTrackList(text, "tracks.txt"), expected);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"sync: tracks.txt:20001: track left out: listed twice",
                                                 "sync: tracks.txt:20002: track left out: listed twice",
                                                 "sync: tracks.txt:20003: track left out: listed twice"}));
}

TEST(TrackTargetTest, NamesThatDriveNoValueSayWhy) {
  Blackboard blackboard;
  ASSERT_TRUE(blackboard.LoadFromMemory(
      "namespace fx { float speed = 1; vec2 uv = {1, 2}; vec3 dir = {1, 2, 3}; vec4 tint = {1, 2, 3, 4}; "
      "int count = 3; expr wobble = '0.5 + 0.5 * sin(t)'; }",
      nullptr));
  // An empty problem means that a track can drive the name. A wrong suffix on a vector is reported
  // with the components it does have, whereas fx.speed.x counts as an unknown name because a float
  // has no components.
  const struct {
    const char* name;
    const char* problem;
  } cases[] = {
      {"fx.speed", ""},
      {"fx.uv.y", ""},
      {"fx.dir.z", ""},
      {"fx.tint.w", ""},
      {"fx.dir.q", "\".q\" is no component of the vec3 fx.dir (x, y, z)"},
      {"fx.dir.w", "\".w\" is no component of the vec3 fx.dir (x, y, z)"},
      {"fx.uv.z", "\".z\" is no component of the vec2 fx.uv (x, y)"},
      {"fx.dir.xy", "\".xy\" is no component of the vec3 fx.dir (x, y, z)"},
      {"fx.wobble", "an expression, which its reads evaluate whatever a track says"},
      {"fx.count", "an integer, which no track drives"},
      {"fx.dir", "a vec3: a track drives one of its components (fx.dir.x)"},
      {"fx.sped", "no value of that name in the blackboard"},
      {"fx.speed.x", "no value of that name in the blackboard"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrackTargetProblem(blackboard, c.name), c.problem) << c.name;
}

TEST(TrackListTest, NamesThatCannotBeFileNamesAreLeftOutOneLineEach) {
  const struct {
    std::string line;
    const char* problem;
  } cases[] = {
      {"../app", "\"..\" in a name"},
      {"..", "\"..\" in a name"},
      {"a/b", "\"/\" in a name (it would not be a plain file name)"},
      {"a\\b", "\"\\\" in a name (it would not be a plain file name)"},
      {"c:x", "\":\" in a name (it would not be a plain file name)"},
      {"a;b", "\";\" in a name (it would not be a plain file name)"},
      {"bell\x07", "a control character in a name"},
      {std::string(MAX_TRACK_NAME + 1, 'a'), "longer than 4096 bytes"},
      {"keep", "listed twice"},
  };
  for (const auto& c : cases) {
    test::LogLines log;
    const std::vector<std::string> names = ReadTrackList("keep\n" + c.line + "\nalso", "sync/tracks.txt");
    EXPECT_EQ(names, (std::vector<std::string>{"keep", "also"})) << c.problem;
    EXPECT_EQ(log.lines, (std::vector<std::string>{std::string("sync: sync/tracks.txt:2: track left out: ") + c.problem}));
  }
  // Exactly 4096 bytes is allowed; the case above is one byte longer. The empty name is asked
  // about directly because ReadTrackList skips blank lines and would not report one.
  EXPECT_EQ(TrackNameProblem(std::string(MAX_TRACK_NAME, 'a')), "");
  EXPECT_EQ(TrackNameProblem(""), "an empty name");
}

TEST(TrackStoreTest, EachListedTrackTakesItsFileAndADamagedFileIsSaidOnce) {
  const std::filesystem::path& folder = test::TestFolder();
  // Binary mode matters: in text mode Windows would write a byte of value 10 as two bytes and so
  // damage a track file.
  auto write = [&](const char* name, const std::vector<char>& bytes) {
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  };
  const std::string list = "good\nmissing\ndamaged\n";
  write("tracks.txt", {list.begin(), list.end()});
  write("good.track", EncodeTrackFile({{3, 1.0f, I::LINEAR}, {9, 2.0f, I::STEP}}));
  // The count says 5 keys, which take 4 + 5 * 9 = 49 bytes, but the file has only 5 bytes.
  write("damaged.track", {5, 0, 0, 0, 1});
  // A track file that the list does not name must not become a track, hence three tracks below and
  // not four.
  write("unlisted.track", EncodeTrackFile({{1, 1.0f, I::STEP}}));

  test::LogLines log;
  const TrackStore store = TrackStore::Folder(folder.string());
  const std::vector<SyncTrack> tracks = LoadTracks(store);
  // The tracks come in the list's order, including those without usable keys. Position matters
  // beyond this test, because the editor's commands name a track by its index.
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0].name, "good");
  EXPECT_EQ(tracks[0].keys.size(), 2u);
  EXPECT_EQ(tracks[1].name, "missing");
  EXPECT_TRUE(tracks[1].keys.empty());
  EXPECT_EQ(tracks[2].name, "damaged");
  EXPECT_TRUE(tracks[2].keys.empty());
  // The missing file is not reported: the only line is about the damaged one.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"sync: " + store.Describe("damaged.track") +
                                                 " is damaged (5 bytes where 5 keys take 49); the track starts "
                                                 "without keys"}));

  std::filesystem::remove(folder / "tracks.txt");
  EXPECT_TRUE(LoadTracks(store).empty());  // no list, no tracks
}

// Folder names in letters the ANSI code page holds and ones it does not: on Windows the list and
// the tracks are found through the same UTF-8 paths as everything else.
TEST(TrackStoreTest, AFolderNamedInAnyLettersHoldsItsListAndTracks) {
  const std::string folder = platform::Utf8FromPath(test::TestFolder()) + "/Spuren-Ångström-Ωμέγα";
  const std::vector<SyncTrack> tracks = {{"fx.a", {{2, 1.5f, I::SMOOTH}}}, {"fx.b", {}}};
  // The test does not create this subfolder itself, so the save has to. It must come before the
  // list is written, since an ofstream does not create folders.
  ASSERT_TRUE(SaveTracks(tracks, folder));
  const std::string list = "fx.a\nfx.b\n";
  std::ofstream(platform::PathFromUtf8(folder + "/tracks.txt"), std::ios::binary) << list;

  const TrackStore store = TrackStore::Folder(folder);
  EXPECT_TRUE(store.Has("tracks.txt"));
  EXPECT_TRUE(store.Has("fx.a.track"));
  EXPECT_FALSE(store.Has("fx.c.track"));
  const std::vector<SyncTrack> loaded = LoadTracks(store);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].keys, tracks[0].keys);
}

// A write that fails keeps the file that was there and says why, in one line.
TEST(TrackStoreTest, ASaveThatCannotWriteKeepsTheOldFileAndSaysWhy) {
  const std::filesystem::path folder = test::TestFolder();
  const std::vector<char> old = EncodeTrackFile({{1, 1.0f, I::STEP}});
  std::ofstream(folder / "fx.a.track", std::ios::binary).write(old.data(), std::streamsize(old.size()));
  // The name the new file is written under first is taken by a folder.
  std::filesystem::create_directory(folder / "fx.a.track.partial");

  test::LogLines log;
  // Starts at a value the save cannot produce with two tracks, so the 1 below must have been set
  // by the call.
  size_t written = 9;
  const std::vector<SyncTrack> tracks = {{"fx.a", {{4, 4.0f, I::LINEAR}}}, {"fx.b", {{5, 5.0f, I::STEP}}}};
  // One failed track makes the whole save report false, but it does not stop the rest: fx.b comes
  // after fx.a and is still written.
  EXPECT_FALSE(SaveTracks(tracks, folder.string(), &written));
  EXPECT_EQ(written, 1u);
  ASSERT_EQ(log.lines.size(), 1u);
  const std::string path = platform::Utf8FromPath(folder / "fx.a.track");
  EXPECT_TRUE(log.lines[0].starts_with("sync: cannot write " + path + " (")) << log.lines[0];
  EXPECT_TRUE(log.lines[0].ends_with("); what was there is kept")) << log.lines[0];
  // The reason is the system's own wording and differs between platforms, so only its length is
  // checked: at least four characters between the parentheses.
  EXPECT_GT(log.lines[0].size(), ("sync: cannot write " + path + " (); what was there is kept").size() + 3)
      << "no reason given: " << log.lines[0];
  std::ifstream kept(folder / "fx.a.track", std::ios::binary);
  EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(kept), {}), old);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "fx.a.track.partial")) << "what stood there is not the save's";
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "fx.b.track"));
}

TEST(RowTimingTest, RowsFollowTheTempo) {
  RowTiming timing;  // 120 beats per minute, 8 rows a beat: 16 rows a second
  EXPECT_EQ(timing.RowsPerSecond(), 16.0);
  // Ticks are nanoseconds here: 1.5 s at 16 rows a second is row 24. A time before the start
  // counts as row 0, not as a negative row.
  EXPECT_EQ(timing.RowAt(1'500'000'000), 24.0);
  EXPECT_EQ(timing.RowAt(-5), 0.0);
  std::string problem;
  ASSERT_TRUE(timing.SetTempo(174, 4, problem));
  // 174 beats a minute at 4 rows a beat is 174 / 60 * 4 = 11.6 rows a second. Since 2.9 has no
  // exact binary form, the comparison allows for rounding.
  EXPECT_DOUBLE_EQ(timing.RowsPerSecond(), 11.6);
  EXPECT_FALSE(timing.SetTempo(0, 8, problem));
  EXPECT_EQ(problem, "beats_per_minute must be above 0 and at most 10000");
  EXPECT_FALSE(timing.SetTempo(120, 0, problem));
  EXPECT_EQ(problem, "rows_per_beat must be 1 to 1000");
  EXPECT_DOUBLE_EQ(timing.RowsPerSecond(), 11.6);  // a refused tempo changes nothing
}

TEST(RowTimingTest, ARowsFirstTickIsInThatRowAndTheTickBeforeIsNot) {
  // At 120 and 8 a row lasts a whole 62,500,000 ticks. At 174 and 4 it lasts about 86,206,896.55,
  // so row 1 has to start at tick 86,206,897: rounding down would give a tick still in row 0, and
  // a seek to a row would then report the row before it.
  for (const auto& [bpm, rowsPerBeat] : {std::pair{120.0, 8}, {174.0, 4}, {91.3, 6}, {133.0, 3}}) {
    RowTiming timing;
    std::string problem;
    ASSERT_TRUE(timing.SetTempo(bpm, rowsPerBeat, problem));
    // The high rows are there because a small error in the length of a row grows with the row
    // number.
    for (uint32_t row : {0u, 1u, 3u, 7u, 100u, 2999u, 123457u}) {
      const int64_t ticks = timing.TicksAt(row);
      EXPECT_EQ(timing.WholeRowAt(ticks), row) << bpm << " bpm, row " << row;
      // Row 0 has no row before it, and row - 1 on an unsigned 0 would wrap to 4294967295.
      if (row > 0) {
        EXPECT_EQ(timing.WholeRowAt(ticks - 1), row - 1) << bpm << " bpm, row " << row;
      }
    }
  }
}

}  // namespace
}  // namespace kelv
