#pragma once
// The optional command line. Without arguments the demo behaves as it always has: the mode dialog,
// then the timeline once. The options skip the dialog, render offline, or report timings.

#include <string>

namespace kelv {

// The longest demo time the command line takes, in seconds.
constexpr double MAX_SECONDS = 86400.0;
// The most processes a capture is cut into.
constexpr int MAX_JOBS = 256;

struct CommandLine {
  bool help = false;
  bool version = false;

  // --mode WxH skips the dialog; --windowed / --fullscreen choose the display (windowed by default
  // once the dialog is skipped).
  int width = 0;
  int height = 0;
  bool skipDialog = false;
  bool windowed = true;

  // --capture DIR renders the timeline offline at a fixed step into DIR/frame_NNNNN.png;
  // --capture-video FILE into a video with the soundtrack (made by ffmpeg). Either or both.
  std::string captureDir;
  int captureFps = 30;
  double fromSeconds = 0.0;
  double toSeconds = -1.0;   // negative: the end of the timeline
  std::string captureVideo;
  // --jobs N: the capture cut into N spans rendered by N processes at once and joined in order; 0
  // lets the machine's cores and memory decide, 1 renders in this process alone.
  int jobs = 0;
  // --span FIRST END, given by a parallel capture to each of its processes (or by hand, one span a
  // machine): render only the capture's frames FIRST .. END - 1 (END -1: to the end), after playing
  // the frames before them without drawing. --span-spool DIR: a mark for each frame done there
  // (--span-raw: the raw frame itself, for the parent's video).
  int64_t spanFirst = -1;
  int64_t spanEnd = -1;
  std::string spanSpool;
  bool spanRaw = false;

  std::string statsFile;     // --stats FILE: per-frame CPU times per effect

  // --check-finite: every floating-point target is read back after each pass and scanned for NaN
  // and infinity; the first is logged, and the run fails at the end if any was found.
  bool checkFinite = false;

  // --live [DIR]: the blackboard parts, the curves and the shaders come from the production's source
  // folder (DIR, or the data/ folder of the checkout the demo was built from) and are reloaded when
  // saved. Empty liveDir with live set means that built-in folder.
  bool live = false;
  std::string liveDir;

  // --loop S E: when the demo clock reaches E seconds it goes back to S, music included.
  double loopStart = 0.0;
  double loopEnd = -1.0;  // negative: no loop

  // --sync [HOST:PORT]: a sync-tracker editor at that address (or app.gb's) edits the tracks, moves
  // and pauses the demo. syncPort 0: the address of app.gb.
  bool sync = false;
  std::string syncHost;
  int syncPort = 0;

  // A span renders for its parent even with neither a folder nor a video of its own.
  bool Capturing() const { return !captureDir.empty() || !captureVideo.empty() || spanFirst >= 0; }
};

// Parses argv. On a malformed command line returns false and puts the reason in error.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);

// The text --help prints.
const char* CommandLineHelp();

}  // namespace kelv
