// What the command line asks the demo to write, checked once the demo knows what it reads: output
// paths name places where the user started (start-up moves into the archive's directory), and no
// output may land on a file the demo reads.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#include "app/kelv.hpp"
#include "engine/demo_engine.hpp"
#include "live/live_tuning.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/file_system.hpp"
#include "platform/system/utf8_path.hpp"

namespace kelv {

namespace fs = std::filesystem;

namespace {

// path made absolute against dir; empty stays empty.
std::string AbsoluteFrom(const std::string& dir, const std::string& path) {
  if (path.empty() || platform::PathFromUtf8(path).is_absolute()) return path;
  const fs::path absolute = platform::PathFromUtf8(dir) / platform::PathFromUtf8(path);
  return platform::Utf8FromPath(absolute.lexically_normal());
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(platform::PathFromUtf8(a), platform::PathFromUtf8(b), ec) && !ec;
}

}  // namespace

void ResolveOutputPaths(CommandLine& commandLine, const std::string& startDir) {
  commandLine.captureDir = AbsoluteFrom(startDir, commandLine.captureDir);
  commandLine.captureVideo = AbsoluteFrom(startDir, commandLine.captureVideo);
  commandLine.statsFile = AbsoluteFrom(startDir, commandLine.statsFile);
}

bool PrepareCaptureDir(const std::string& dir, std::string& error) {
  std::error_code ec;
  fs::create_directories(platform::PathFromUtf8(dir), ec);
  if (ec || !fs::is_directory(platform::PathFromUtf8(dir), ec)) {
    error = "--capture " + dir + ": cannot make the folder (" + (ec ? ec.message() : "not a folder") + ")";
    return false;
  }
  if (!platform::CanWriteInto(dir.c_str())) {
    error = "--capture " + dir + ": cannot write into the folder (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

std::string App::SoundtrackPath() const { return AbsoluteFrom(_appRoot, g_DemoEngine->_settings.soundtrack); }

bool App::CheckOutputs(std::string& error) {
  const std::string soundtrack = SoundtrackPath();
  const std::string read[] = {_appRoot + "/resources.dat", soundtrack, platform::ExecutablePath()};
  // --stats FILE writes FILE-passes.csv beside it: both are outputs.
  const std::string& stats = _commandLine.statsFile;
  const std::string passes = stats.empty() ? std::string() : StatsWriter::PassesPath(stats);
  const std::pair<const char*, std::string> outputs[] = {
      {"--stats", stats}, {"--stats", passes}, {"--capture-video", _commandLine.captureVideo}};
  for (const auto& output : outputs) {
    const char* option = output.first;
    const std::string& path = output.second;  // not a structured binding: clang 14 cannot capture one
    if (path.empty()) continue;
    const bool readByLiveTuning = _live && _live->ReadsFrom(path);
    if (readByLiveTuning || std::any_of(std::begin(read), std::end(read),
                                        [&](const std::string& input) { return SameFile(path, input); })) {
      error = std::string(option) + " " + path + ": the demo reads this file; it would be overwritten";
      return false;
    }
    if (std::error_code unreadable; fs::is_directory(platform::PathFromUtf8(path), unreadable)) {
      error = std::string(option) + " " + path + ": is a folder, not a file";
      return false;
    }
  }
  // ffmpeg would find out only once the capture has rendered its first frames.
  if (const std::string& video = _commandLine.captureVideo; !video.empty()) {
    const std::string folder = platform::Utf8FromPath(platform::PathFromUtf8(video).parent_path());
    std::error_code unreadable;  // a folder that cannot even be looked at is no folder to write into
    const bool isFolder = fs::is_directory(platform::PathFromUtf8(folder), unreadable);
    if (!isFolder || !platform::CanWriteInto(folder.c_str())) {
      error = "--capture-video " + video + ": cannot write into " + folder + " (" +
              (isFolder ? std::strerror(errno) : "no such folder") + ")";
      return false;
    }
  }

  if (_commandLine.Capturing()) {
    const double endSeconds = platform::CounterSeconds(g_DemoEngine->End());
    if (_commandLine.fromSeconds >= endSeconds) {
      char text[128];
      std::snprintf(text, sizeof text, "--from %g: the demo ends at %g s; nothing would be captured",
                    _commandLine.fromSeconds, endSeconds);
      error = text;
      return false;
    }
  }

  if (!_commandLine.statsFile.empty() && !_stats.Open(_commandLine.statsFile)) {
    error = "--stats " + _commandLine.statsFile + ": cannot write the timing report (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

}  // namespace kelv
