// The demo given bad input as a clumsy or hostile user gives it: a damaged archive, settings text,
// tuning value, picture or soundtrack, or a mistaken command line. Each row says how the input is
// damaged, the exit code expected (0 where the damage is skipped with a warning, 1 for a failed
// start, 2 for a command-line mistake), and a word the one-line message must contain. No row may
// crash, hang, or change a file the demo reads.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "e2e.hpp"

namespace kelv::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path BUILD = ORVANE_BUILD_DIR;

// The demo under test: the build's own, or another build of it (ORVANE_PROGRAM, e.g. one with the
// sanitizers) run on this build's data.
fs::path Program() {
  const char* other = std::getenv("ORVANE_PROGRAM");
  return other && *other ? fs::absolute(other) : BUILD / "orvane";
}

enum class Damage {
  None,            // the build directory as built; only the command line is wrong
  ReplaceEntry,    // the archive entry `target` holds `text` instead
  AppendToEntry,   // `text` is added at the end of the archive entry `target`
  NoArchive,       // no resources.dat in the directory or any above, nor beside the program
  ArchiveIsFolder, // resources.dat is a directory
  CutArchive,      // resources.dat cut to `text` (a decimal byte count)
  SoundtrackText,  // the soundtrack file holds `text`
  NoSoundtrack,    // the soundtrack file is missing
  NoDisplay,       // no X display in the environment
  LongPath,        // started from a directory whose path is far longer than 260 characters
  StartBelow,      // started in a folder below a copy of the build's archive and soundtrack
  LiveSources,     // LIVE names a copy of the production's sources for --live
  PassesFolder,    // OUT/stats-passes.csv is a folder
  NoFfmpeg,        // no ffmpeg on the PATH
};

struct Case {
  const char* name;
  Damage damage;
  const char* target;
  const char* text;
  const char* arguments;  // after the program name; OUT is a fresh folder for frames, HERE one that exists
  int exitCode;
  const char* word;  // the output must contain it
};

// A short capture at a small size: start-up runs whole, then a few frames.
#define CAPTURE "--capture OUT --size 64x36 --to 0.05"

const Case CASES[] = {
    // Command-line mistakes.
    {"empty capture folder", Damage::None, "", "", "--capture ''", 2, "expected a directory"},
    {"fps without capture", Damage::None, "", "", "--fps 10", 2, "only applies to a capture"},
    {"size without capture", Damage::None, "", "", "--size 320x180", 2, "only applies to a capture"},
    {"infinite start", Damage::None, "", "", "--capture OUT --from inf", 2, "expected seconds"},
    {"start beyond a day", Damage::None, "", "", "--capture OUT --from 1e10", 2, "expected seconds"},
    {"sync address without a port", Damage::None, "", "", "--sync localhost", 2, "expected HOST:PORT"},
    {"sync in a capture", Damage::None, "", "", "--sync " CAPTURE, 2, "a capture plays the archive's tracks"},
    {"start past the end", Damage::None, "", "", "--capture OUT --from 200", 2, "nothing would be captured"},
    {"stats over the archive", Damage::None, "", "", "--stats resources.dat " CAPTURE, 2, "would be overwritten"},
    {"video over the soundtrack", Damage::None, "", "", "--capture-video orvane.ogg " CAPTURE, 2, "would be overwritten"},
    {"video path is a folder", Damage::None, "", "", "--capture-video HERE --size 64x36 --to 0.05", 2, "is a folder"},
    {"video in a folder that does not exist", Damage::None, "", "", "--capture-video OUT/none/orvane.mp4 --to 0.05", 2,
     "cannot write into"},
    {"window without a display", Damage::NoDisplay, "", "", "--mode 320x180", 1, "no display"},
    // Names on the command line are taken from where the user started, not from the archive's folder.
    {"stats over the archive from a folder below it", Damage::StartBelow, "", "", "--stats ../resources.dat " CAPTURE,
     2, "would be overwritten"},
    {"video over the soundtrack from a folder below it", Damage::StartBelow, "", "",
     "--capture-video ../orvane.ogg --size 64x36 --to 0.05", 2, "would be overwritten"},
    {"capture folder named from a folder below the archive", Damage::StartBelow, "", "",
     "--capture frames --size 64x36 --to 0.05", 0, "started-here/frames"},
    // Live tuning reads the production's sources: no output may land on them.
    {"live stats over a blackboard source", Damage::LiveSources, "", "",
     "--live LIVE --stats LIVE/blackboard/20_landscape.bb " CAPTURE, 2, "would be overwritten"},
    {"live video over a shader source", Damage::LiveSources, "", "",
     "--live LIVE --capture-video LIVE/shaders/quad.hlsl --size 64x36 --to 0.05", 2, "would be overwritten"},
    {"video without ffmpeg", Damage::NoFfmpeg, "", "", "--capture-video OUT/v.mp4 --size 64x36 --to 0.05", 2,
     "needs ffmpeg"},
    {"video and frames without ffmpeg", Damage::NoFfmpeg, "", "",
     "--capture OUT --capture-video OUT/v.mp4 --size 64x36 --to 0.05", 2, "needs ffmpeg"},
    {"stats whose passes file is a folder", Damage::PassesFolder, "", "", "--stats OUT/stats " CAPTURE, 2,
     "is a folder"},
    {"working directory of 300 characters", Damage::LongPath, "", "", CAPTURE, 0, "frames written"},
    {"capture folder cannot be made", Damage::None, "", "", "--capture /proc/orvane/frames", 2, "cannot make the folder"},
    {"stats on a full disk", Damage::None, "", "", "--stats /dev/full " CAPTURE, 1, "could not be written"},
    // The archive itself.
    {"no archive", Damage::NoArchive, "", "", CAPTURE, 1, "no resources.dat found"},
    {"archive is a folder", Damage::ArchiveIsFolder, "", "", CAPTURE, 1, "not a regular file"},
    {"archive cut in its header", Damage::CutArchive, "", "5", CAPTURE, 1, "too short"},
    {"archive cut in its data", Damage::CutArchive, "", "60000", CAPTURE, 1, "damaged"},
    // Settings texts.
    {"app settings do not parse", Damage::ReplaceEntry, "app.gb", "{ demo_config: 12", CAPTURE, 1, "app.gb"},
    {"effect settings do not parse", Damage::ReplaceEntry, "config/intro.gb", "{ start_time: x; }", CAPTURE, 1,
     "config/intro.gb"},
    {"demo configuration cut", Damage::ReplaceEntry, "config/demo.gb", "{ soundtrack: \"orvane.ogg\"; effects: [",
     CAPTURE, 1, "config/demo.gb"},
    // Tuning values.
    {"blackboard statement without =", Damage::AppendToEntry, "config/scratch.bb", "\nfloat broken 1;\n", CAPTURE,
     1, "expected \"=\""},
    {"blackboard number that does not parse", Damage::AppendToEntry, "config/scratch.bb", "\nfloat broken = x;\n",
     CAPTURE, 1, "config/scratch.bb"},
    {"absurd particle count", Damage::AppendToEntry, "config/scratch.bb",
     "\nnamespace credits { int numParticles = 2000000000; }\n", "--capture OUT --size 64x36 --from 140 --to 140.05",
     0, "numParticles"},
    {"credits without particles", Damage::AppendToEntry, "config/scratch.bb",
     "\nnamespace credits { int numParticles = 0; }\n", "--capture OUT --size 64x36 --from 140 --to 140.05", 0,
     "frames written"},
    {"absurd plexus layers", Damage::ReplaceEntry, "config/plexus.gb",
     "{ sphere: { radius: 560.0; slices: 20; stacks: 12; layers: 2000000000; }; }",
     "--capture OUT --size 64x36 --from 50 --to 50.05", 0, "plexus"},
    {"curves file damaged", Damage::ReplaceEntry, "data/scratch.dat", "\x07\x00\x00\x00garbage", CAPTURE, 0,
     "scratch.dat"},
    // Sync tracks: names that would be paths are left out, one line each, and the demo plays on.
    {"track list naming files outside its folder", Damage::ReplaceEntry, "sync/tracks.txt",
     "../app.gb\nintro/textSize\n\n# a comment\nintro.textSize\n", CAPTURE, 0, "sync/tracks.txt:2: track left out"},
    // Pictures, shaders, soundtrack.
    {"picture that is not a PNG", Damage::ReplaceEntry, "gfx/intro_1.png", "not a picture", CAPTURE, 1,
     "gfx/intro_1.png"},
    {"soundtrack missing", Damage::NoSoundtrack, "", "", CAPTURE, 1, "soundtrack"},
    {"soundtrack not sound", Damage::SoundtrackText, "", "no music here", CAPTURE, 1, "soundtrack"},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Lines the run printed more than once: a message repeated every frame floods the log.
std::vector<std::string> RepeatedLines(const std::string& output) {
  std::map<std::string, int> seen;
  std::vector<std::string> repeated;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Unknown ") != std::string::npos && ++seen[line] == 2) repeated.push_back(line);
  }
  return repeated;
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWhole(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A directory the demo runs in, with the archive and soundtrack damaged as the case says. Returns
// the directory to start the demo in.
// A long path is made inside the build tree, where climbing finds the archive, in `inBuild`.
fs::path Prepare(const Case& c, const fs::path& dir, std::optional<test::TempFolder>& inBuild) {
  if (c.damage == Damage::None || c.damage == Damage::NoDisplay) return BUILD;
  if (c.damage == Damage::LongPath) {
    inBuild.emplace("long-path", BUILD);
    const fs::path deep = inBuild->Path() / std::string(150, 'd') / std::string(150, 'e');
    fs::create_directories(deep);
    return deep;
  }
  if (c.damage == Damage::StartBelow) {
    fs::copy_file(BUILD / "resources.dat", dir / "resources.dat");
    fs::copy_file(BUILD / "orvane.ogg", dir / "orvane.ogg");
    fs::create_directories(dir / "started-here");
    return dir / "started-here";
  }
  if (c.damage == Damage::LiveSources) {
    for (const char* folder : {"blackboard", "shaders"}) {
      fs::create_directories(dir / "live" / folder);
      fs::copy(fs::path(ORVANE_SOURCE_DIR) / "data" / folder, dir / "live" / folder, fs::copy_options::recursive);
    }
    return BUILD;
  }
  if (c.damage == Damage::PassesFolder) {
    fs::create_directories(dir / "frames" / "stats-passes.csv");
    return BUILD;
  }
  if (c.damage == Damage::NoArchive) return dir;
  if (c.damage == Damage::ArchiveIsFolder) {
    fs::create_directories(dir / "resources.dat");
    return dir;
  }
  fs::copy_file(BUILD / "orvane.ogg", dir / "orvane.ogg");
  const fs::path stage = dir / "stage";
  fs::copy(BUILD / "stage", stage, fs::copy_options::recursive);
  if (c.damage == Damage::ReplaceEntry) WriteWhole(stage / c.target, std::string(c.text, std::strlen(c.text)));
  if (c.damage == Damage::AppendToEntry) WriteWhole(stage / c.target, ReadWhole(stage / c.target) + c.text);
  if (c.damage == Damage::SoundtrackText) WriteWhole(dir / "orvane.ogg", c.text);
  if (c.damage == Damage::NoSoundtrack) fs::remove(dir / "orvane.ogg");
  const RunResult pack = RunInBuildDir("./tools/pack/orvane-pack create '" + (dir / "resources.dat").string() +
                                       "' '" + stage.string() + "'");
  EXPECT_EQ(pack.exitCode, 0) << pack.output;
  if (c.damage == Damage::CutArchive) fs::resize_file(dir / "resources.dat", std::stoull(c.text));
  return dir;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

class BadInput : public ::testing::TestWithParam<Case> {};

TEST_P(BadInput, EndsWithAClearMessageAndLosesNothing) {
  const Case& c = GetParam();
  // Outside the build tree, so that no directory above holds the built archive.
  const fs::path dir = test::TestFolder();
  std::optional<test::TempFolder> inBuild;
  const fs::path start = Prepare(c, dir, inBuild);
  const std::string archiveBefore = ReadWhole(BUILD / "resources.dat");
  const std::string soundtrackBefore = ReadWhole(BUILD / "orvane.ogg");

  std::string arguments = c.arguments;
  const std::pair<const char*, fs::path> placeholders[] = {{"OUT", dir / "frames"}, {"LIVE", dir / "live"}, {"HERE", dir}};
  for (const auto& [placeholder, path] : placeholders) {
    for (size_t at; (at = arguments.find(placeholder)) != std::string::npos;) {
      arguments.replace(at, std::strlen(placeholder), path.string());
    }
  }
  const std::string liveSourceBefore = ReadWhole(dir / "live" / "blackboard" / "20_landscape.bb");
  // timeout: a row that hangs fails instead of stopping the whole test run.
  std::string environment;
  if (c.damage == Damage::NoDisplay) environment = "env -u DISPLAY ";
  if (c.damage == Damage::NoFfmpeg) environment = "env PATH='" + (dir / "no-programs").string() + "' ";
  // Where the climb finds no archive the program looks beside itself, and the build's program has
  // one there: a copy alone in a folder of its own is started instead.
  fs::path program = Program();
  if (c.damage == Damage::NoArchive || c.damage == Damage::ArchiveIsFolder) {
    fs::create_directories(dir / "program");
    fs::copy_file(program, dir / "program" / "orvane");
    program = dir / "program" / "orvane";
  }
  const RunResult run = RunInBuildDir("cd '" + start.string() + "' && " + environment +
                                      "/usr/bin/timeout -s KILL 240 '" + program.string() + "' " + arguments);
  EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.output;
  EXPECT_NE(run.output.find(c.word), std::string::npos) << c.name << ": no \"" << c.word << "\" in\n" << run.output;
  for (const char* report : {"runtime error", "AddressSanitizer", "terminate called", "Aborted"}) {
    EXPECT_EQ(run.output.find(report), std::string::npos) << c.name << "\n" << run.output;
  }
  EXPECT_TRUE(RepeatedLines(run.output).empty()) << c.name << ": repeated " << RepeatedLines(run.output)[0];
  EXPECT_TRUE(ReadWhole(BUILD / "resources.dat") == archiveBefore) << c.name << " changed the archive";
  EXPECT_TRUE(ReadWhole(BUILD / "orvane.ogg") == soundtrackBefore) << c.name << " changed the soundtrack";
  EXPECT_TRUE(ReadWhole(dir / "live" / "blackboard" / "20_landscape.bb") == liveSourceBefore)
      << c.name << " changed a source that live tuning reads";
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::ValuesIn(CASES), CaseName);

}  // namespace
}  // namespace kelv::e2e
