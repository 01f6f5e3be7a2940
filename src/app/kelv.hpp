#pragma once
// The application: start-up in a fixed order, the main loop, shutdown. One App per process,
// reachable through g_App (the blackboard reads its root directory, the camera its input state).

#include <cstdint>
#include <memory>
#include <string>

#include "app/command_line.hpp"
#include "app/stats.hpp"
#include "core/log.hpp"
#include "parser/settings.hpp"
#include "platform/system/debugger.hpp"
#include "platform/system/program_pipe.hpp"
#include "platform/window/messages.hpp"
#include "support/input.hpp"

namespace kelv {

class LiveTuning;
class Overlay;
class SyncSession;

class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The start-up sequence; false after the first failing step (the report is logged).
  bool Init(void* hinstance);
  // Plays the timeline until it ends or the user quits. A capture renders it offline instead.
  bool Run();
  // Destroys every subsystem; false when shutdown recorded a failure.
  bool Close();
  // The same teardown without a start-up scope, after a failed start: every subsystem made so far
  // goes, the worker threads are joined, and the failure report is not printed a second time.
  void Shutdown();

  // After a successful Init: the outputs the command line names are checked against what the demo
  // reads (never written over), --from against the timeline, and the timing report is opened.
  // False with the reason in error: a command-line mistake.
  bool CheckOutputs(std::string& error);

  // The soundtrack the demo plays, as an absolute path.
  std::string SoundtrackPath() const;

  // Climbs from the working directory to the one holding `filename` and stays there. Where no
  // directory up to the file-system root holds it, looks in programFolder (the folder of the
  // program's file), then in programFolder/../share/orvane (an installation's data), and moves into
  // the first that holds it. False when none does.
  bool FindAppRoot(const char* filename, std::string& root, const std::string& programFolder);
  bool LoadSettings();
  void UpdateInput();
  static platform::LRESULT WndProc(platform::HWND hwnd, uint32_t message, platform::WPARAM wParam,
                                   platform::LPARAM lParam);

  std::string _appRoot;  // absolute directory holding "resources.dat"; empty until found
  AppSettings _settings;
  InitSequenceSink _initSequenceSink;
  DebugOutputSink _debugOutputSink;
  InputState _input;

  CommandLine _commandLine;  // what the command line asked for beyond the original program
  std::unique_ptr<LiveTuning> _live;  // with --live only: nothing is watched without it
  std::unique_ptr<SyncSession> _sync;  // the sync tracks; with --sync, the editor too
  std::unique_ptr<Overlay> _overlay;   // interactive play only; Tab shows it
  StatsWriter _stats;        // the timing report, open when --stats asked for one
  int64_t _initTime = 0;     // performance-counter ticks Init took, for the start-up line

 private:
  bool RunInteractive();
  bool RunCapture();
  // How many processes render this capture: --jobs, or what the machine holds; 1 where a capture
  // must stay in one process (said once on standard error when --jobs asked for more).
  int CaptureJobs() const;
  bool RunParallelCapture(int jobs);
  // Starts ffmpeg on the video --capture-video names, the soundtrack beside the frames (a missing
  // one is said, and the video is silent); false, said, where ffmpeg cannot start.
  bool StartVideo(uint32_t width, uint32_t height, platform::ProgramPipe& ffmpeg) const;
  void StartTimeline();
  void ReportMemory() const;
  bool StartLiveTuning();
  void StartSync();
  void StartOverlay();
  void ShowInTitle(const std::string& message);
};

// Makes the command line's output paths absolute against the directory the user started in.
void ResolveOutputPaths(CommandLine& commandLine, const std::string& startDir);
// Makes the capture folder (and its parents) before start-up, so a folder that cannot be made or
// written fails at once. False with the reason in error.
bool PrepareCaptureDir(const std::string& dir, std::string& error);

// The one App of the process; null before it is constructed (and in tests that need none).
extern App* g_App;

}  // namespace kelv
