// orvane: plays the demo. Without arguments it asks for its display mode and plays the timeline
// once; the command line can skip the dialog or render the timeline offline.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/build_info.hpp"
#include "app/kelv.hpp"
#include "core/init_sequence.hpp"
#include "parser/input_buffer.hpp"
#include "platform/system/arguments.hpp"
#include "platform/system/file_system.hpp"
#include "platform/system/process_memory.hpp"
#include "platform/system/program_pipe.hpp"
#include "platform/system/stop_signal.hpp"
#include "platform/window/message_box.hpp"
#include "support/random.hpp"

int main(int argc, char** argv) {
  using namespace kelv;
  platform::KeepFreedMemory();
  // UTF-8 on every system, and on Windows read where a command prompt sees it (see there).
  const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  std::vector<const char*> argumentTexts;
  for (const std::string& argument : arguments) argumentTexts.push_back(argument.c_str());
  CommandLine commandLine;
  std::string error;
  if (!ParseCommandLine(int(argumentTexts.size()), argumentTexts.data(), commandLine, error)) {
    std::fprintf(stderr, "orvane: %s\n%s", error.c_str(), CommandLineHelp());
    return 2;
  }
  if (commandLine.help) {
    std::fputs(CommandLineHelp(), stdout);
    return 0;
  }
  if (commandLine.version) {
    std::printf("orvane %s (commit %s)\n", ORVANE_VERSION, ORVANE_COMMIT);
    return 0;
  }
  // Start-up moves into the archive's directory; what the user named is where the user started.
  const std::string startDir = platform::CurrentDirectory();
  if (startDir.empty()) {
    std::fprintf(stderr, "orvane: cannot read the working directory: %s\n", std::strerror(errno));
    return 1;
  }
  ResolveOutputPaths(commandLine, startDir);
  // A video was asked for: without ffmpeg there would be none, so say so before anything starts.
  if (!commandLine.captureVideo.empty() && !platform::ProgramOnPath("ffmpeg")) {
    std::fprintf(stderr, "orvane: --capture-video needs ffmpeg, which is not on the PATH (install it, or "
                         "capture frames with --capture DIR)\n");
    return 2;
  }
  if (!commandLine.captureDir.empty() && !PrepareCaptureDir(commandLine.captureDir, error)) {
    std::fprintf(stderr, "orvane: %s\n", error.c_str());
    return 2;
  }
  // A capture is the same on every run, whatever the threads' timing.
  if (commandLine.Capturing()) SetFixedDrawOrder(true);
  platform::KeepSignalsFromSdl();

  App* app = new App();
  app->_commandLine = commandLine;
  bool ok = false;
  try {
    if (!app->Init(nullptr)) {
      platform::ShowStartupFailure(LastFailureReport().c_str());
      app->Shutdown();
      delete app;
      return 1;
    }
    if (!app->CheckOutputs(error)) {
      std::fprintf(stderr, "orvane: %s\n", error.c_str());
      app->Shutdown();
      delete app;
      return 2;
    }
    const bool played = app->Run();
    ok = app->Close() && played;
  } catch (const parser::ParseExpcetion& e) {
    // A malformed settings text: say which file, where, and which routine gave up; then leave as
    // a failed start-up.
    const std::string where = e.Where().empty() ? "a settings text" : e.Where();
    const std::string problem = where + ": cannot be read (" + e.what() + ")";
    std::fprintf(stderr, "orvane: %s\n", problem.c_str());
    platform::ShowStartupFailure(problem.c_str());
    app->Shutdown();
    delete app;
    return 1;
  }
  delete app;
  // Stopped by SIGINT or SIGTERM: the run ended cleanly, but early; say so as a shell expects.
  if (const int signal = platform::StopSignal(); signal != 0) return 128 + signal;
  return ok ? 0 : 1;
}
