// The Windows version under Wine, in the places where Windows differs from Linux: file and folder
// names in any letters, a GUI program's console, the console closing under a capture, and the
// window going when it is closed. What only Windows does to a program (start it from a prompt
// without handles, close its console, click its close box) is done by tests/windows/win32_probe,
// which runs under Wine beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.hpp"

namespace kelv::e2e {
namespace {

namespace fs = std::filesystem;

const std::string PROBE = ORVANE_WINDOWS_HELPERS "/win32_probe.exe";

// Letters the ANSI code page holds (Windows-1252: Å, ö) and letters it does not (Greek).
const std::string LETTERS = "Ångström-Ωμέγα";

// A Linux path as Wine shows it: on drive Z:.
std::string OnZ(const std::string& path) { return "Z:" + path; }

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Wine draws even a hidden window through the X display.
RunResult RunWindows(const std::string& directory, const std::string& command) {
  return RunInBuildDir("cd '" + directory + "' && " + command, Display::Shown);
}

// What the Wine console writes onto a terminal, as text: it moves the cursor over blanks ("ESC[nC"
// stands for n spaces); the rest of its control sequences and carriage returns are dropped.
std::string ConsoleText(const std::string& screen) {
  std::string text;
  for (size_t at = 0; at < screen.size(); ++at) {
    if (screen[at] == '\r') continue;
    if (screen[at] != '\x1b' || at + 1 >= screen.size() || screen[at + 1] != '[') {
      text += screen[at];
      continue;
    }
    size_t end = at + 2;  // a control sequence ends at its first byte from '@' to '~'
    while (end < screen.size() && (screen[end] < '@' || screen[end] > '~')) ++end;
    if (end == screen.size()) break;
    if (screen[end] == 'C') text.append(end > at + 2 ? std::stoul(screen.substr(at + 2, end - at - 2)) : 1, ' ');
    at = end;
  }
  return text;
}

// Captures frames, a video and the timing report, with every name in LETTERS: either started in a
// folder so named that holds the program and its data (the names relative to it), or started in
// the build's folder and given absolute names. ffmpeg is a stand-in in a folder so named, found
// through PATH; it writes what it was told into the video's file.
struct LettersCase {
  const char* name;
  bool programInThatFolder;
};

class WindowsLetters : public testing::TestWithParam<LettersCase> {};

TEST_P(WindowsLetters, CapturesWithTheirNamesKept) {
  const LettersCase& test = GetParam();
  const std::string base = FreshDirectory(std::string("windows_letters_") + test.name);
  const std::string tools = base + "/Werkzeuge-" + LETTERS;
  fs::create_directories(tools);
  fs::copy_file(ORVANE_WINDOWS_HELPERS "/fake_ffmpeg.exe", tools + "/ffmpeg.exe");
  std::string start = ORVANE_WINDOWS_DIR, outputs = base, prefix = OnZ(base) + "/";
  if (test.programInThatFolder) {
    start = outputs = base + "/Demo-" + LETTERS;
    prefix = "";
    fs::create_directories(start);
    for (const char* file : {"orvane.exe", "resources.dat", "orvane.ogg"}) {
      fs::copy_file(std::string(ORVANE_WINDOWS_DIR) + "/" + file, start + "/" + file);
    }
  }
  const std::string frames = "Bilder-" + LETTERS, video = "Film-" + LETTERS + ".mp4";
  const std::string stats = "Zeiten-" + LETTERS + ".csv";
  const RunResult run = RunWindows(start, "WINEPATH='" + OnZ(tools) + "' wine orvane.exe --capture '" + prefix +
                                              frames + "' --capture-video '" + prefix + video + "' --stats '" +
                                              prefix + stats + "' --size 160x90 --fps 2 --from 1 --to 3");
  ASSERT_EQ(run.exitCode, 0) << run.output;

  const std::vector<std::string> written = ListFrames(outputs + "/" + frames);
  ASSERT_GT(written.size(), 0u) << run.output;
  // The stand-in's report: its arguments, then how many bytes of frames came.
  const std::string told = ReadText(outputs + "/" + video);
  EXPECT_NE(told.find("bytes " + std::to_string(written.size() * 160 * 90 * 4) + "\n"), std::string::npos) << told;
  const size_t input = told.find("\n-i\n", told.find("pipe:0"));
  ASSERT_NE(input, std::string::npos) << told;
  std::string soundtrack = told.substr(input + 4, told.find('\n', input + 4) - input - 4);
  ASSERT_TRUE(soundtrack.starts_with("Z:")) << soundtrack;
  std::replace(soundtrack.begin(), soundtrack.end(), '\\', '/');
  EXPECT_TRUE(fs::is_regular_file(soundtrack.substr(2))) << soundtrack;
  EXPECT_TRUE(fs::file_size(outputs + "/" + stats) > 0) << run.output;
}

const LettersCase LETTERS_CASES[] = {{"started_there", true}, {"named_from_elsewhere", false}};
INSTANTIATE_TEST_SUITE_P(Names, WindowsLetters, testing::ValuesIn(LETTERS_CASES),
                         [](const testing::TestParamInfo<LettersCase>& info) { return info.param.name; });

// Tuning from sources in a folder so named: the track list there, and the track files beside it, are
// found (a list not found would leave the demo without tracks, without a word).
TEST(WindowsTrackLetters, TheTrackListOfSuchAFolderIsFound) {
  const std::string base = FreshDirectory("windows_track_letters");
  const std::string data = base + "/Daten-" + LETTERS;
  fs::create_directories(data + "/sync");
  for (const char* folder : {"blackboard", "shaders"}) {
    fs::copy(std::string(ORVANE_SOURCE_DIR) + "/data/" + folder, data + "/" + folder, fs::copy_options::recursive);
  }
  std::ofstream(data + "/sync/tracks.txt", std::ios::binary) << "intro.textSize\nintro.textRight\n";
  // One key: row 0, value 1.0, step (the count, then row, value and interpolation, little-endian).
  const char key[] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, char(0x80), 0x3f, 0};
  std::ofstream(data + "/sync/intro.textSize.track", std::ios::binary).write(key, sizeof key);

  const RunResult run = RunWindows(ORVANE_WINDOWS_DIR, "wine orvane.exe --live '" + OnZ(data) + "' --capture '" +
                                                           OnZ(base) + "/frames' --size 160x90 --fps 2 --from 1 --to 2");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const size_t line = run.output.find("sync: 2 tracks from ");
  ASSERT_NE(line, std::string::npos) << run.output;
  const std::string said = run.output.substr(line, run.output.find('\n', line) - line);
  EXPECT_NE(said.find(LETTERS), std::string::npos) << said;
  EXPECT_NE(said.find(", 1 with keys"), std::string::npos) << said;
}

// What the command line answers reaches the person who typed it. At a prompt (the probe under a
// terminal of its own, as a console of Wine's) the program starts with no standard handles, as a
// GUI program does on Windows; redirected there, the file gets it and the console nothing; started
// by Wine from a shell, the shell's own handles get it.
enum class Start { AtAPrompt, Redirected, FromAShell };

struct ConsoleCase {
  const char* name;
  Start start;
  const char* arguments;
  int exitCode;
  const char* text;
};

class WindowsConsole : public testing::TestWithParam<ConsoleCase> {};

TEST_P(WindowsConsole, AnswersWhereTheCommandWasTyped) {
  const ConsoleCase& test = GetParam();
  const std::string file = FreshDirectory(std::string("windows_console_") + test.name) + "/output.txt";
  const std::string arguments = std::string(" orvane.exe ") + test.arguments;
  const std::string probe = "wine '" + PROBE + "' console";
  const std::string command =
      test.start == Start::FromAShell ? "wine" + arguments
      : test.start == Start::AtAPrompt
          ? "script -qec \"" + probe + arguments + "\" /dev/null"
          : "script -qec \"" + probe + " --output '" + OnZ(file) + "'" + arguments + "\" /dev/null";
  const RunResult run = RunWindows(ORVANE_WINDOWS_DIR, command);
  const std::string seen = ConsoleText(run.output);
  EXPECT_EQ(run.exitCode, test.exitCode) << seen;
  if (test.start == Start::Redirected) {
    EXPECT_NE(ReadText(file).find(test.text), std::string::npos) << ReadText(file);
    EXPECT_EQ(seen.find(test.text), std::string::npos) << seen;
  } else {
    EXPECT_NE(seen.find(test.text), std::string::npos) << seen;
  }
}

const ConsoleCase CONSOLE_CASES[] = {
    {"version_at_a_prompt", Start::AtAPrompt, "--version", 0, "orvane " ORVANE_VERSION},
    {"help_at_a_prompt", Start::AtAPrompt, "--help", 0, "usage: orvane"},
    {"mistake_at_a_prompt", Start::AtAPrompt, "--bogus", 2, "unknown option: --bogus"},
    {"version_redirected", Start::Redirected, "--version", 0, "orvane " ORVANE_VERSION},
    {"version_from_a_shell", Start::FromAShell, "--version", 0, "orvane " ORVANE_VERSION},
};
INSTANTIATE_TEST_SUITE_P(Starts, WindowsConsole, testing::ValuesIn(CONSOLE_CASES),
                         [](const testing::TestParamInfo<ConsoleCase>& info) { return info.param.name; });

// Closing the console of a capture stops it between frames as Ctrl+C does: every frame rendered is
// written and the summary said before the process ends, with 128 + SIGTERM.
TEST(WindowsConsoleClose, StopsTheCaptureAndFinishesIt) {
  const std::string dir = FreshDirectory("windows_console_close");
  const RunResult run = RunWindows(ORVANE_WINDOWS_DIR, "wine '" + PROBE + "' close-console '" + OnZ(dir) +
                                                           "/frame_00003.png' orvane.exe --capture '" + OnZ(dir) +
                                                           "' --size 160x90 --fps 10 --from 0 --to 120");
  EXPECT_EQ(run.exitCode, 128 + 15) << run.output;
  EXPECT_NE(run.output.find("stopped by signal 15"), std::string::npos) << run.output;
  std::smatch summary;
  ASSERT_TRUE(std::regex_search(run.output, summary, std::regex("orvane: ([0-9]+) frames written"))) << run.output;
  EXPECT_EQ(ListFrames(dir).size(), std::stoul(summary[1])) << run.output;
}

// The window closed by its close box is destroyed, not only hidden, while the program still runs.
TEST(WindowsWindowClose, DestroysTheWindow) {
  const RunResult run =
      RunWindows(ORVANE_WINDOWS_DIR, "wine '" + PROBE + "' close-window orvane.exe --mode 320x180 --windowed");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("destroyed while the program ran"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace kelv::e2e
