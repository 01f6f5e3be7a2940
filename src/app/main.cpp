// orvane: plays the demo. Without arguments it asks for its display mode and plays the timeline
// once; the command line can skip the dialog or render the timeline offline.

#include <cstdio>
#include <cstdlib>

#include "app/kelv.hpp"
#include "parser/input_buffer.hpp"

int main(int argc, char** argv) {
  using namespace kelv;
  CommandLine commandLine;
  std::string error;
  if (!ParseCommandLine(argc, argv, commandLine, error)) {
    std::fprintf(stderr, "orvane: %s\n%s", error.c_str(), CommandLineHelp());
    return 2;
  }
  if (commandLine.help) {
    std::fputs(CommandLineHelp(), stdout);
    return 0;
  }
  if (commandLine.version) {
    std::printf("orvane %s\n", ORVANE_VERSION);
    return 0;
  }
  // A capture is silent: the soundtrack still sets the pace of nothing, and no device is needed.
  if (commandLine.Capturing()) setenv("SDL_AUDIODRIVER", "dummy", 1);

  App* app = new App();
  app->_commandLine = commandLine;
  bool ok = false;
  try {
    if (!app->Init(nullptr)) {
      app->Shutdown();
      delete app;
      return 1;
    }
    const bool played = app->Run();
    ok = app->Close() && played;
  } catch (const parser::ParseExpcetion& e) {
    // A malformed settings text: say which file, where, and which routine gave up; then leave as
    // a failed start-up.
    const std::string where = e.Where().empty() ? "a settings text" : e.Where();
    std::fprintf(stderr, "orvane: %s: cannot be read (%s)\n", where.c_str(), e.what());
    app->Shutdown();
    delete app;
    return 1;
  }
  delete app;
  return ok ? 0 : 1;
}
