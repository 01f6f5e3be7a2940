/*
 * Turns the program's arguments into a CommandLine, or into one error message that says why they
 * can't be used. A single pass over argv hands each option's value to a small strict parser and
 * stores the result at once. Rules that involve several options wait until the pass is over, so
 * the order in which options are given doesn't matter to them. Numeric fields double as "was it
 * given" flags: a negative toSeconds, loopEnd or spanFirst counts as absent, which works because
 * the parsers for those options refuse negative values.
 */
#include "app/command_line.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace kelv {

namespace {

// The whole text must be the number: "30" passes, while "30x", " 30", "+30" and an empty text
// fail, as does a value too large for Integer. On failure out may still have changed, since "30x"
// stores 30 before the leftover "x" is noticed.
template <typename Integer>
bool ParseInt(std::string_view text, Integer& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// Demo time in seconds: finite, not negative, and short of a day, so that it converts to counter
// ticks without overflow (the timeline itself is minutes long).
bool ParseSeconds(std::string_view text, double& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // from_chars also reads "inf" and "nan" as numbers, so a successful parse alone doesn't make the
  // value usable as a time. Exponents are accepted: "1e3" is 1000 seconds.
  return ec == std::errc() && ptr == end && std::isfinite(out) && out >= 0.0 && out <= MAX_SECONDS;
}

// "WxH" with both sides positive and sane for a display.
bool ParseSize(std::string_view text, int& width, int& height) {
  // Splits at the first 'x': "1280x720" gives "1280" and "720". With a second one, as in "1x2x3",
  // the height text is "2x3", which ParseInt refuses.
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  return ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) && width >= 16 &&
         height >= 16 && width <= 16384 && height <= 16384;
}

// "HOST:PORT" (an IPv6 host in brackets, an empty host for localhost), the port 1..65535.
bool ParseAddress(std::string_view text, std::string& host, int& port) {
  // The last colon separates the port, because an IPv6 host has colons of its own: "[::1]:1338"
  // splits into "[::1]" and 1338, and the brackets then come off to leave "::1". The host is
  // assigned only once the port has proved valid.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || !ParseInt(text.substr(colon + 1), port) || port < 1 || port > 65535) {
    return false;
  }
  std::string_view name = text.substr(0, colon);
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  host = name;
  return true;
}

}  // namespace

// The --span options are left out on purpose of this list: they are passed to the processes a
// parallel capture starts. Defaults quoted here are plain text, so the 1280x720 must be kept in
// step with ParseCommandLine.
const char* CommandLineHelp() {
  return "usage: orvane [options]\n"
         "Plays the demo. Without options it asks for the display mode first.\n"
         "\n"
         "  --mode WxH            skip the dialog and use this resolution\n"
         "  --windowed            play in a window (the default with --mode)\n"
         "  --fullscreen          play full screen\n"
         "  --capture DIR         render offline into DIR/frame_NNNNN.png, without sound\n"
         "  --capture-video FILE  render offline into FILE (e.g. orvane.mp4) with the soundtrack,\n"
         "                        using ffmpeg; alone or with --capture DIR\n"
         "  --fps N               frames per second of a capture (default 30)\n"
         "  --size WxH            resolution of a capture (default 1280x720)\n"
         "  --from S, --to S      capture only demo time S to S (seconds)\n"
         "  --jobs N              render a capture as N spans in N processes at once, joined into\n"
         "                        the same frames (default: as many as cores and memory allow;\n"
         "                        1: in this process alone)\n"
         "  --stats FILE          write per-frame CPU times of each effect to FILE, and the GPU\n"
         "                        time of every pass to FILE-passes.csv\n"
         "  --check-finite        after every pass, look for NaN or infinity in what it wrote;\n"
         "                        log the first and exit 1 at the end if any (slow: a diagnostic)\n"
         "  --live [DIR]          tune while it plays: read the blackboard, curves and shaders from\n"
         "                        DIR (default: the data/ folder it was built from), reload on save\n"
         "  --loop S E            at demo time E seconds, go back to S (with the music)\n"
         "  --sync [HOST:PORT]    follow a sync-tracker editor at HOST:PORT (default: app.gb's\n"
         "                        rocket_host and rocket_port): its keys drive the tracks' values,\n"
         "                        it moves, pauses and saves; without it the archive's keys play\n"
         "  --version             print the version and the commit it was built from\n"
         "  --help                print this text\n"
         "\n"
         "Keys: Left/Right seek 1 s, Up/Down 0.1 s, Page Up/Page Down 30 s, Home restarts,\n"
         "Space pauses, V toggles vsync, Tab shows/hides the maker's overlay, Escape quits.\n"
         "Free camera: A/D yaw, Q/E pitch, R/T roll; W/S forward and back, Z/C left and right,\n"
         "F/V up and down (Shift moves faster).\n";
}

// Returns false at the first problem with error set; out then holds whatever was parsed before it.
// The checks after the loop read fields that no option may have touched, so out must come in with
// its defaults. A repeated option overrides the earlier one, and --help doesn't end the parsing:
// an unknown option after it still fails.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  bool sizeGiven = false;
  bool modeGiven = false;
  std::string captureOnly;  // the first option that means something only to a capture
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    // Consumes the next argument by moving i, so the loop continues after it. There must be one,
    // hence the hasValue test first in each condition. arg still names the option afterwards,
    // which is what fail reports.
    auto value = [&]() -> std::string_view { return argv[++i]; };
    auto fail = [&](const char* what) {
      error = std::string(what) + ": " + std::string(arg);
      return false;
    };

    if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--version") {
      out.version = true;
    } else if (arg == "--windowed") {
      out.windowed = true;
    } else if (arg == "--fullscreen") {
      out.windowed = false;
    } else if (arg == "--mode" || arg == "--size") {
      if (!hasValue || !ParseSize(value(), out.width, out.height)) return fail("expected WxH after");
      out.skipDialog = true;
      (arg == "--mode" ? modeGiven : sizeGiven) = true;
    } else if (arg == "--capture") {
      // An empty name is refused because an empty captureDir means that no pictures were asked
      // for.
      if (!hasValue || argv[i + 1][0] == '\0') return fail("expected a directory after");
      out.captureDir = value();
    } else if (arg == "--capture-video") {
      if (!hasValue || argv[i + 1][0] == '\0') return fail("expected a file name after");
      out.captureVideo = value();
    } else if (arg == "--fps") {
      if (!hasValue || !ParseInt(value(), out.captureFps) || out.captureFps < 1 || out.captureFps > 1000)
        return fail("expected frames per second (1..1000) after");
    } else if (arg == "--from") {
      if (!hasValue || !ParseSeconds(value(), out.fromSeconds)) return fail("expected seconds (0..86400) after");
    } else if (arg == "--to") {
      if (!hasValue || !ParseSeconds(value(), out.toSeconds)) return fail("expected seconds (0..86400) after");
    } else if (arg == "--jobs") {
      if (!hasValue || !ParseInt(value(), out.jobs) || out.jobs < 1 || out.jobs > MAX_JOBS)
        return fail("expected a number of processes (1..256) after");
    } else if (arg == "--span") {
      // Two values are needed, and || evaluates left to right, so the first frame is read before
      // the end. The end is exclusive: "30 60" renders frames 30 to 59. A negative end runs to the
      // end of the capture.
      if (i + 2 >= argc || !ParseInt(value(), out.spanFirst) || !ParseInt(value(), out.spanEnd) ||
          out.spanFirst < 0 || (out.spanEnd >= 0 && out.spanEnd <= out.spanFirst))
        return fail("expected a first frame and an end frame (-1: the end) after");
    } else if (arg == "--span-spool") {
      if (!hasValue || argv[i + 1][0] == '\0') return fail("expected a directory after");
      out.spanSpool = value();
    } else if (arg == "--span-raw") {
      out.spanRaw = true;
    } else if (arg == "--check-finite") {
      out.checkFinite = true;
    } else if (arg == "--live") {
      out.live = true;
      // The directory is optional, so the next argument is taken only when it doesn't start with
      // "--": in "--live --windowed" liveDir stays as it was.
      if (hasValue && std::string_view(argv[i + 1]).substr(0, 2) != "--") out.liveDir = value();
    } else if (arg == "--sync") {
      out.sync = true;
      // Without an address the && stops before value(), leaving i, syncHost and syncPort
      // unchanged.
      if (hasValue && std::string_view(argv[i + 1]).substr(0, 2) != "--" &&
          !ParseAddress(value(), out.syncHost, out.syncPort)) {
        return fail("expected HOST:PORT (a port 1..65535) after");
      }
    } else if (arg == "--loop") {
      if (i + 2 >= argc || !ParseSeconds(value(), out.loopStart) || !ParseSeconds(value(), out.loopEnd))
        return fail("expected start and end seconds after");
      if (out.loopEnd <= out.loopStart) return fail("expected the loop's end after its start in");
    } else if (arg == "--stats") {
      if (!hasValue || argv[i + 1][0] == '\0') return fail("expected a file name after");
      out.statsFile = value();
    } else {
      return fail("unknown option");
    }
    // Only noted here and judged after the loop, so that "--fps 60 --capture out" is accepted
    // although --capture comes later.
    if ((arg == "--fps" || arg == "--size" || arg == "--from" || arg == "--to" || arg == "--jobs" ||
         arg == "--span" || arg == "--span-spool") &&
        captureOnly.empty()) {
      captureOnly = arg;
    }
  }
  if (!captureOnly.empty() && !out.Capturing()) {
    error = captureOnly + " only applies to a capture; add --capture DIR or --capture-video FILE";
    return false;
  }
  if (modeGiven && sizeGiven) {
    error = "--mode chooses a display and --size a capture's size; give one of them";
    return false;
  }
  if (out.Capturing()) {
    out.skipDialog = true;
    // Applies only when no size was given, since --mode and --size have both already written width
    // and height.
    if (!sizeGiven && !modeGiven) out.width = 1280, out.height = 720;
  }
  if (out.sync && out.Capturing()) {
    error = "--sync follows an editor as the demo plays, which a capture does not; a capture plays the "
            "archive's tracks";
    return false;
  }
  if (out.loopEnd >= 0 && out.Capturing()) {
    error = "--loop repeats a section for ever, which a capture cannot end; use --from and --to";
    return false;
  }
  if (out.spanFirst < 0 && (!out.spanSpool.empty() || out.spanRaw)) {
    error = "--span-spool and --span-raw go with --span";
    return false;
  }
  if (out.spanFirst >= 0 && out.captureDir.empty() && out.spanSpool.empty()) {
    error = "--span renders frames for --capture DIR (or for the parallel capture that started it)";
    return false;
  }
  if (out.spanFirst >= 0 && !out.captureVideo.empty()) {
    error = "a span of a parallel capture leaves its video frames to the capture that started it";
    return false;
  }
  // Equal times are allowed: "--from 5 --to 5" makes FramesToRender return floor(0) + 1, a single
  // frame.
  if (out.toSeconds >= 0 && out.toSeconds < out.fromSeconds) {
    error = "--to must not come before --from";
    return false;
  }
  return true;
}

}  // namespace kelv
