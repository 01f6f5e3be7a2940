#pragma once
// Live tuning: while the demo plays, the blackboard parts, the sampled curves and the HLSL shaders
// are read from the production's source folder instead of the archive, and a saved change is taken
// over between two frames.
//
//   LiveTuning live;
//   live.Open({"/src/orvane/data", "/build/stage/data/scratch.dat"});
//   ... every frame, after Present:
//   live.Poll(platform::PerformanceCounter());
//
// A change is taken once the files have been quiet for SETTLE_TIME, so one save (however the editor
// writes it) and a burst of saves each reload once; files that keep changing are taken every
// LONGEST_WAIT. A text or shader that does not read keeps what
// was in force and says where it broke. Every reload or refusal is one log line and, through the
// title sink, a few seconds of the window title. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/system/file_watch.hpp"

namespace kelv {

class LiveShaders;

class LiveTuning {
 public:
  static constexpr int64_t MILLISECOND = 1000000;        // performance-counter ticks (nanoseconds)
  static constexpr int64_t SETTLE_TIME = 150 * MILLISECOND;
  static constexpr int64_t LONGEST_WAIT = 500 * MILLISECOND;
  static constexpr int64_t MESSAGE_TIME = 4000 * MILLISECOND;

  struct Folders {
    std::string data;        // holds blackboard/*.bb and shaders/*.hlsl
    std::string curvesFile;  // used when data/ holds no scratch.dat of its own
  };

  // The folder named on the command line, or this checkout's data/ when none was; the build's curves.
  static Folders DefaultFolders(const std::string& dataFolder);

  LiveTuning();
  ~LiveTuning();
  LiveTuning(const LiveTuning&) = delete;
  LiveTuning& operator=(const LiveTuning&) = delete;

  // Starts watching and loads the blackboard from the folder. False with a log line when the folder
  // cannot be watched; a blackboard that does not read is reported and the archive's stays.
  bool Open(const Folders& folders, platform::FileWatch::Method method = platform::FileWatch::Method::Notify);

  // True when writing path would change what live tuning reads: a file in the blackboard or shader
  // folder (every file there is a source, or becomes one), or the curves file.
  bool ReadsFrom(const std::string& path) const;

  // The shaders the graphics system loads from now on come from the folder; null until Open.
  LiveShaders* Shaders() const { return _shaders.get(); }

  // Takes the changes seen so far and, once they have settled, reloads what they touch.
  void Poll(int64_t now);

  // Receives the window title's message: the latest report, then "" when it has been shown long enough.
  void SetTitleSink(std::function<void(const std::string&)> sink) { _titleSink = std::move(sink); }
  // The latest report ("reloaded 20_landscape.bb", "20_landscape.bb:12: error: expected \";\"").
  const std::string& LastMessage() const { return _lastMessage; }

 private:
  bool ReloadBlackboard(const std::string& reason);
  void ReloadShaders(const std::vector<std::string>& changed);
  void Report(bool ok, const std::string& text);
  std::string CurvesFile() const;

  Folders _folders;
  platform::FileWatch _watch;
  std::unique_ptr<LiveShaders> _shaders;
  std::vector<char> _curves;       // the sampled curves in force, kept when the file goes missing
  std::set<std::string> _pending;  // paths changed since the last reload
  int64_t _firstChange = 0;
  int64_t _lastChange = 0;
  int64_t _now = 0;
  int64_t _messageUntil = 0;
  std::string _lastMessage;
  std::function<void(const std::string&)> _titleSink;
};

}  // namespace kelv
