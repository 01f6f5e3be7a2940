#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "blackboard/blackboard.hpp"
#include "common/awkward_files.hpp"
#include "common/temp_folder.hpp"
#include "core/log.hpp"
#include "live/live_tuning.hpp"

namespace kelv {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\n" a single byte on all platforms. The stream is a temporary, so it is
// flushed and closed by the end of the statement and the next Poll sees the whole text.
void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A source folder of two blackboard parts, the global blackboard, and live tuning over them. Time
// is handed to Poll by the test, so nothing here waits.
class LiveTuningTest : public ::testing::Test, public LogSink {
 protected:
  void SetUp() override {
    _dir = test::TestFolder();
    fs::create_directories(_dir / "blackboard");
    fs::create_directories(_dir / "shaders");
    Write(_dir / "blackboard/00_a.bb", "namespace x\n{\n  float a = 1;\n}\n");
    Write(_dir / "blackboard/10_b.bb", "namespace y\n{\n  float b = 5;\n}\n");
    Write(_dir / "blackboard/20_c.bb", "namespace z { float c = 1; }");
    g_Blackboard = new Blackboard();
    ASSERT_TRUE(_live.Open({_dir.string(), ""}));
    _live.SetTitleSink([this](const std::string& text) { _titles.push_back(text); });
    _lines.clear();  // what opening said
  }
  void TearDown() override {
    delete g_Blackboard;
    g_Blackboard = nullptr;
  }
  void Log(const LogEntry& entry) override {
    if (std::string(entry.text).rfind("live: ", 0) == 0) _lines.push_back(entry.text);
  }

  // The check after a save: nothing is taken while the files may still be moving, then it is.
  void Settle() {
    // The first call sees the change and starts the wait; the second comes exactly one settle time
    // later, the earliest moment at which the change may be taken.
    _live.Poll(_now);
    _now += LiveTuning::SETTLE_TIME;
    _live.Poll(_now);
  }

  fs::path _dir;
  LiveTuning _live;
  int64_t _now = 1'000'000'000;
  std::vector<std::string> _lines;
  std::vector<std::string> _titles;
};

TEST_F(LiveTuningTest, StartsFromTheFolderNotTheArchive) {
  EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("x.a", 0), 1.0f);
  EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("y.b", 0), 5.0f);
}

TEST_F(LiveTuningTest, SavesReachTheGettersAndBrokenPartsKeepTheOldValues) {
  struct Case {
    const char* name;
    const char* part;
    const char* text;
    float a;              // x.a afterwards
    const char* message;  // the one log line (after "live: ") and the title
  };
  const Case cases[] = {
      {"edit", "00_a.bb", "namespace x\n{\n  float a = 2;\n}\n", 2, "reloaded 00_a.bb"},
      {"bad number", "10_b.bb", "namespace y\n{\n  float b = 5;\n  float c = five;\n}\n", 2,
       "10_b.bb:4: error: malformed value (parser::ParseFloat)"},
      {"missing semicolon", "10_b.bb", "namespace y\n{\n  float b = 7\n}\n", 2, "10_b.bb:4: error: unfinished statement (parser::InputBuffer::Get)"},
      {"stray text", "10_b.bb", "namespace y\n{\n  float b = 7 x;\n}\n", 2, "10_b.bb:3: error: expected \";\""},
      {"unknown keyword", "10_b.bb", "namespace y\n{\n  flaot b = 5;\n}\n", 2, "10_b.bb:3: error: unknown keyword"},
      {"unclosed namespace", "10_b.bb", "namespace y\n{\n  float b = 5;\n", 2,
       "10_b.bb:1: error: namespace without its closing \"}\""},
      {"unclosed parenthesis", "10_b.bb", "namespace y\n{\n  float b = 5;\n  expr e = '0.45 + 0.35 * sin(t * 1.7';\n}\n", 2,
       "10_b.bb:4: error: expression y.e leaves a \"(\" unclosed: '0.45 + 0.35 * sin(t * 1.7'"},
      {"fixed again", "10_b.bb", "namespace y\n{\n  float b = 6;\n}\n", 2, "reloaded 10_b.bb"},
      {"edit after", "00_a.bb", "namespace x\n{\n  float a = 3;\n}\n", 3, "reloaded 00_a.bb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _lines.clear();
    const float before = g_Blackboard->GetFloat("x.a", 0);
    Write(_dir / "blackboard" / c.part, c.text);
    _live.Poll(_now);
    EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("x.a", 0), before) << "taken before the save settled";
    EXPECT_TRUE(_lines.empty());
    _now += LiveTuning::SETTLE_TIME;
    _live.Poll(_now);
    EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("x.a", 0), c.a);
    EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("z.c", 0), 1.0f) << "a part after a broken one stays too";
    ASSERT_EQ(_lines.size(), 1u);
    EXPECT_EQ(_lines[0], std::string("live: ") + c.message);
    EXPECT_EQ(_titles.back(), c.message);
  }
  EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("y.b", 0), 6.0f);
}

// Whatever sits where a part was, a reload reads nothing of it but its status: a part that is not a
// regular file or is too large, or reads empty (an in-place save caught between truncating and
// writing), refuses the reload with one line, and every value stays as it was until the part is
// mended.
TEST_F(LiveTuningTest, APartThatIsNoFileOrReadsEmptyIsRefusedAndTheValuesStay) {
  struct Case {
    std::string name;
    void (*make)(const fs::path& path);
    std::string problem;
  };
  std::vector<Case> cases;
  for (const test::AwkwardFile& awkward : test::AwkwardFiles()) cases.push_back({awkward.name, awkward.make, awkward.problem});
  cases.push_back({"empty file", [](const fs::path& path) { Write(path, ""); }, "is empty (a save caught half-way?)"});
  float a = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(_dir / "blackboard/10_b.bb");
    Write(_dir / "blackboard/00_a.bb", "namespace x { float a = 100; }");  // a save elsewhere brings the reload
    _lines.clear();
    Settle();
    EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("y.b", 0), 5.0f);
    EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("x.a", 0), a) << "nothing of the refused reload is taken";
    EXPECT_EQ(_lines, std::vector<std::string>{"live: 10_b.bb: " + c.problem});
    EXPECT_EQ(_titles.back(), "10_b.bb: " + c.problem);

    fs::remove_all(_dir / "blackboard/10_b.bb");
    a += 1;
    Write(_dir / "blackboard/10_b.bb", "namespace y\n{\n  float b = 5;\n}\n");
    Write(_dir / "blackboard/00_a.bb", "namespace x { float a = " + std::to_string(a) + "; }");
    Settle();
    EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("x.a", 0), a) << "mended, the part reloads";
    EXPECT_EQ(_lines.back(), "live: reloaded 00_a.bb, 10_b.bb");
  }
}

// A data file of one constant float track named "Beat-Lo" (no samples), or one cut short.
std::string Curves(float value, bool whole = true) {
  std::string bytes;
  // Appends the raw bytes of a value, so the fields follow one another without padding.
  auto put = [&](const auto& v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); };
  put(int32_t(1));
  // The length of the name that follows: "Beat-Lo" has 7 characters and is stored without a
  // terminator.
  put(int32_t(7));
  bytes += "Beat-Lo";
  put(int32_t(1));
  for (float f : {value, value, 0.0f, 0.0f, 1.0f}) put(f);
  put(int32_t(whole ? 0 : 4));  // a sample count with no samples behind it runs past the end
  return bytes;
}

TEST_F(LiveTuningTest, CurvesAreReloadedWithTheTextAndACorruptFileKeepsTheOldOnes) {
  Write(_dir / "scratch.dat", Curves(0.5f));
  Settle();
  EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("Beat-Lo", 1), 0.5f);
  // The value differs from the one in force, so the 0.5 read back below shows that nothing of the
  // cut file was used.
  Write(_dir / "scratch.dat", Curves(0.75f, false));
  Settle();
  EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("Beat-Lo", 1), 0.5f);
  EXPECT_EQ(_lines.back(), "live: scratch.dat: error: corrupt data file: track runs past the end");
  // The same value in a whole file is taken, so a refusal does not stop later saves from loading.
  Write(_dir / "scratch.dat", Curves(0.75f));
  Settle();
  EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("Beat-Lo", 1), 0.75f);
  EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("x.a", 0), 1.0f);
  // Three saves give exactly three lines; the refusal is reported once and not again on later
  // polls.
  EXPECT_EQ(_lines, (std::vector<std::string>{"live: reloaded scratch.dat",
                                              "live: scratch.dat: error: corrupt data file: track runs past the end",
                                              "live: reloaded scratch.dat"}));
}

// The curves file in the data folder replaced by what is no file, or by one too large, refuses the
// reload without reading it; the curves and values in force stay.
TEST_F(LiveTuningTest, ACurvesFileThatIsNoFileIsRefusedAndTheCurvesStay) {
  Write(_dir / "scratch.dat", Curves(0.5f));
  Settle();
  ASSERT_FLOAT_EQ(g_Blackboard->GetFloat("Beat-Lo", 1), 0.5f);
  for (const test::AwkwardFile& awkward : test::AwkwardFiles()) {
    SCOPED_TRACE(awkward.name);
    awkward.make(_dir / "scratch.dat");
    Write(_dir / "blackboard/00_a.bb", "namespace x { float a = 100; }");
    _lines.clear();
    Settle();
    EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("Beat-Lo", 1), 0.5f);
    EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("x.a", 0), 1.0f);
    EXPECT_EQ(_lines, std::vector<std::string>{std::string("live: scratch.dat: ") + awkward.problem});
  }
  fs::remove_all(_dir / "scratch.dat");
  Write(_dir / "scratch.dat", Curves(0.75f));
  Settle();
  EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("Beat-Lo", 1), 0.75f);
  EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("x.a", 0), 100.0f);
}

TEST_F(LiveTuningTest, ACurvesFileGoneMissingKeepsTheCurvesAndSaysSo) {
  Write(_dir / "scratch.dat", Curves(0.5f));
  Settle();
  fs::remove(_dir / "scratch.dat");
  // The text edit is saved together with the removal, so one reload has both a new part to take
  // and a missing curves file to report.
  Write(_dir / "blackboard/00_a.bb", "namespace x\n{\n  float a = 3;\n}\n");
  Settle();
  EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("x.a", 0), 3.0f);
  EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("Beat-Lo", 1), 0.5f);
  EXPECT_EQ(_lines.back(), "live: reloaded 00_a.bb (scratch.dat cannot be read: the curves in force are kept)");
}

TEST_F(LiveTuningTest, IsDirtyTellsEachClientOnceAfterAReloadAndNotAfterARefusal) {
  const int client = 0;
  // A client is known by its address. This first call uses up whatever the client has not yet been
  // told, so the answers below speak only of the saves that follow.
  g_Blackboard->IsDirty(&client);
  Write(_dir / "blackboard/00_a.bb", "namespace x { float a = ; }");
  Settle();
  EXPECT_FALSE(g_Blackboard->IsDirty(&client));
  Write(_dir / "blackboard/00_a.bb", "namespace x { float a = 4; }");
  Settle();
  EXPECT_TRUE(g_Blackboard->IsDirty(&client));
  EXPECT_FALSE(g_Blackboard->IsDirty(&client));
}

TEST_F(LiveTuningTest, ARenamedSaveAndABurstOfSavesReloadOnce) {
  // An editor that writes a new file, then renames it over the old one, plus its backup file.
  Write(_dir / "blackboard/00_a.bb~", "namespace x { float a = 1; }");
  // Names that do not end in .bb are no parts: neither this file nor the backup may show up in the
  // log line.
  Write(_dir / "blackboard/.00_a.bb.swp", "not a part");
  Write(_dir / "blackboard/00_a.bb.new", "namespace x { float a = 8; }");
  fs::rename(_dir / "blackboard/00_a.bb.new", _dir / "blackboard/00_a.bb");
  // A script saving several parts one after the other.
  Write(_dir / "blackboard/10_b.bb", "namespace y { float b = 9; }");
  Write(_dir / "blackboard/10_b.bb", "namespace y { float b = 10; }");
  Settle();
  // Another full settle time passes with no new save, so a second reload of the same burst would
  // add a line here.
  _now += LiveTuning::SETTLE_TIME;
  _live.Poll(_now);
  EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("x.a", 0), 8.0f);
  EXPECT_FLOAT_EQ(g_Blackboard->GetFloat("y.b", 0), 10.0f);
  EXPECT_EQ(_lines, std::vector<std::string>{"live: reloaded 00_a.bb, 10_b.bb"});
}

TEST_F(LiveTuningTest, FilesThatKeepChangingAreStillTakenWithinTheLongestWait) {
  const int64_t start = _now;
  // Saves come every half settle time, so the files never rest long enough to settle. Nothing may
  // be taken until the longest wait since the first save is over, and the poll after the loop must
  // then take the latest text.
  for (int save = 0; _now - start < LiveTuning::LONGEST_WAIT; ++save) {
    EXPECT_TRUE(_lines.empty()) << "taken while the saves came quickly, after " << save;
    Write(_dir / "blackboard/00_a.bb", "namespace x { float a = " + std::to_string(save) + "; }");
    _live.Poll(_now);
    _now += LiveTuning::SETTLE_TIME / 2;
  }
  _live.Poll(_now);
  EXPECT_EQ(_lines, std::vector<std::string>{"live: reloaded 00_a.bb"});
}

TEST_F(LiveTuningTest, TheTitleMessageGoesAfterAFewSeconds) {
  Write(_dir / "blackboard/00_a.bb", "namespace x { float a = 2; }");
  Settle();
  ASSERT_EQ(_titles, std::vector<std::string>{"reloaded 00_a.bb"});
  // Settle left the clock at the moment the message appeared. One tick before the message time is
  // up the title still stands; at the full time an empty title replaces it.
  _live.Poll(_now + LiveTuning::MESSAGE_TIME - 1);
  EXPECT_EQ(_titles.size(), 1u);
  _live.Poll(_now + LiveTuning::MESSAGE_TIME);
  EXPECT_EQ(_titles, (std::vector<std::string>{"reloaded 00_a.bb", ""}));
}

}  // namespace
}  // namespace kelv
