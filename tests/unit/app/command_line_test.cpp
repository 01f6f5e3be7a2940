/*
 * Feeds argument lists to ParseCommandLine and checks the CommandLine fields it fills, or that it
 * refuses with an error text. Accepted lists cover the dialog, captures, live mode, sync and the
 * spans of a parallel capture, including the defaults left where an option is absent. The final
 * table gathers lists that must be refused, either for one bad value or for options that do not go
 * together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace kelv {
namespace {

// Puts a program name in front, as argv has one at index 0, so that the tests list just the real
// arguments. The vector is taken by value because it is changed here.
bool Parse(std::vector<const char*> args, CommandLine& out, std::string& error) {
  args.insert(args.begin(), "orvane");
  return ParseCommandLine(int(args.size()), args.data(), out, error);
}

TEST(CommandLine, NoArgumentsKeepsTheDialog) {
  CommandLine cl;
  std::string error;
  // An empty list is valid input and must succeed with the defaults untouched.
  ASSERT_TRUE(Parse({}, cl, error));
  EXPECT_FALSE(cl.skipDialog);
  EXPECT_FALSE(cl.Capturing());
}

TEST(CommandLine, ModeSkipsTheDialog) {
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(Parse({"--mode", "320x180", "--fullscreen"}, cl, error)) << error;
  EXPECT_TRUE(cl.skipDialog);
  EXPECT_EQ(cl.width, 320);
  EXPECT_EQ(cl.height, 180);
  // The size and the window state are independent: --fullscreen clears windowed whichever size
  // --mode gave.
  EXPECT_FALSE(cl.windowed);
}

TEST(CommandLine, CaptureImpliesHeadlessDefaults) {
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(Parse({"--capture", "out", "--fps", "10", "--from", "12.5", "--to", "20"}, cl, error)) << error;
  EXPECT_TRUE(cl.Capturing());
  EXPECT_TRUE(cl.skipDialog);
  // No size was given, so these are the capture's defaults.
  EXPECT_EQ(cl.width, 1280);
  EXPECT_EQ(cl.height, 720);
  EXPECT_EQ(cl.captureFps, 10);
  EXPECT_DOUBLE_EQ(cl.fromSeconds, 12.5);
  EXPECT_DOUBLE_EQ(cl.toSeconds, 20.0);
}

TEST(CommandLine, AVideoAloneIsACapture) {
  // Runs once with the video alone and once with a picture folder as well, since the two outputs
  // may be combined and the folder must stay empty when it is not asked for.
  for (const bool pictures : {false, true}) {
    std::vector<const char*> args = {"--capture-video", "a.mp4", "--size", "160x90", "--fps", "10", "--from", "2"};
    if (pictures) args.insert(args.end(), {"--capture", "frames"});
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(Parse(args, cl, error)) << error;
    EXPECT_TRUE(cl.Capturing());
    EXPECT_TRUE(cl.skipDialog);
    EXPECT_EQ(cl.captureVideo, "a.mp4");
    EXPECT_EQ(cl.captureDir, pictures ? "frames" : "");
    EXPECT_EQ(cl.width, 160);
    EXPECT_EQ(cl.captureFps, 10);
    EXPECT_DOUBLE_EQ(cl.fromSeconds, 2.0);
  }
}

// The word after --live is taken as a folder unless it is another option, so "--live --loop 12
// 20.5" leaves liveDir empty. Without --loop the range reads 0 to -1, the negative end meaning
// that none was set.
TEST(CommandLine, LiveTakesAnOptionalFolderAndLoopTwoTimes) {
  struct Case {
    std::vector<const char*> args;
    std::string liveDir;
    double loopStart, loopEnd;
  };
  const Case cases[] = {
      {{"--live"}, "", 0.0, -1.0},
      {{"--live", "--loop", "12", "20.5"}, "", 12.0, 20.5},
      {{"--live", "tuning/data", "--mode", "320x180"}, "tuning/data", 0.0, -1.0},
  };
  for (const Case& c : cases) {
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(Parse(c.args, cl, error)) << error;
    EXPECT_TRUE(cl.live);
    EXPECT_EQ(cl.liveDir, c.liveDir);
    EXPECT_DOUBLE_EQ(cl.loopStart, c.loopStart);
    EXPECT_DOUBLE_EQ(cl.loopEnd, c.loopEnd);
  }
}

// The address is split into host and port at the colon before the port. Brackets let an IPv6 host
// contain colons of its own: "[::1]:4000" gives host "::1" and port 4000. Port 65535 is the
// largest accepted.
TEST(CommandLine, SyncTakesAnOptionalAddress) {
  struct Case {
    std::vector<const char*> args;
    std::string host;
    int port;  // 0: app.gb's
  };
  const Case cases[] = {
      {{"--sync"}, "", 0},
      {{"--sync", "--mode", "320x180"}, "", 0},
      {{"--sync", "127.0.0.1:1338"}, "127.0.0.1", 1338},
      {{"--sync", "editor.local:65535", "--windowed"}, "editor.local", 65535},
      {{"--sync", "[::1]:4000"}, "::1", 4000},
      {{"--sync", ":1"}, "", 1},  // localhost
  };
  for (const Case& c : cases) {
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(Parse(c.args, cl, error)) << error;
    EXPECT_TRUE(cl.sync);
    EXPECT_EQ(cl.syncHost, c.host);
    EXPECT_EQ(cl.syncPort, c.port);
  }
}

// --mode comes before --capture here, so the capture's default size must not overwrite a size
// already given.
TEST(CommandLine, ModeGivesACaptureItsSize) {
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(Parse({"--mode", "64x36", "--capture", "out"}, cl, error)) << error;
  EXPECT_EQ(cl.width, 64);
  EXPECT_EQ(cl.height, 36);
}

TEST(CommandLine, JobsAndTheSpansOfAParallelCapture) {
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(Parse({"--capture", "d"}, cl, error)) << error;
  EXPECT_EQ(cl.jobs, 0);  // the machine decides
  // A negative first frame marks a capture that is not one span of a larger one.
  EXPECT_LT(cl.spanFirst, 0);
  ASSERT_TRUE(Parse({"--capture-video", "v.mp4", "--jobs", "3"}, cl, error)) << error;
  EXPECT_EQ(cl.jobs, 3);

  // A span's process has neither a folder nor a video of its own, and is a capture all the same.
  CommandLine span;
  // The -1 after 40 is a value and not an option: it stands for an open end, so this span runs
  // from frame 40 to the end of the capture.
  ASSERT_TRUE(Parse({"--size", "64x36", "--span", "40", "-1", "--span-spool", "s", "--span-raw"}, span, error)) << error;
  EXPECT_TRUE(span.Capturing());
  EXPECT_EQ(span.spanFirst, 40);
  EXPECT_EQ(span.spanEnd, -1);
  EXPECT_EQ(span.spanSpool, "s");
  EXPECT_TRUE(span.spanRaw);
  // On another machine, into a folder of its own.
  CommandLine elsewhere;
  ASSERT_TRUE(Parse({"--capture", "d", "--span", "0", "5"}, elsewhere, error)) << error;
  EXPECT_EQ(elsewhere.spanEnd, 5);
  EXPECT_TRUE(elsewhere.spanSpool.empty());
}

// Besides unreadable values, the table pins limits and combinations. Ports 0 and 65536 lie just
// outside the valid range, and 0 or 257 jobs are refused. A loop must end after it starts, so "4
// 4" fails as "8 4" does. Options such as --fps, --size, --to and --jobs need a capture, and a
// span without a spool needs a folder to write to.
TEST(CommandLine, RejectsMalformedInput) {
  const std::vector<std::vector<const char*>> cases = {
      {"--mode"},          {"--mode", "320"},      {"--mode", "0x180"},   {"--mode", "320x180x2"},
      {"--fps", "0"},      {"--fps", "ten"},       {"--from", "-1"},      {"--capture"},
      {"--bogus"},         {"--capture", "d", "--from", "5", "--to", "4"},
      {"--capture-video", ""},
      {"--loop", "5"},     {"--loop", "8", "4"},   {"--loop", "4", "4"},  {"--loop", "1", "2", "--capture", "d"},
      {"--capture", ""},   {"--stats", ""},        {"--fps", "10"},       {"--size", "320x180"},
      {"--to", "5"},       {"--capture", "d", "--from", "inf"},           {"--capture", "d", "--to", "nan"},
      {"--capture", "d", "--from", "1e10"},        {"--capture", "d", "--mode", "64x36", "--size", "64x36"},
      {"--sync", "localhost"}, {"--sync", "localhost:0"}, {"--sync", "localhost:65536"}, {"--sync", "host:port"},
      {"--sync", "--capture", "d"},
      {"--capture", "d", "--jobs", "0"},           {"--capture", "d", "--jobs", "257"},
      {"--capture", "d", "--jobs", "two"},         {"--jobs", "2"},
      {"--capture", "d", "--span", "10", "5", "--span-spool", "s"},
      {"--capture", "d", "--span", "-1", "5", "--span-spool", "s"},
      {"--size", "64x36", "--span", "0", "5"},     {"--capture", "d", "--span-spool", "s"},
      {"--capture", "d", "--span-raw"},
      {"--capture-video", "v.mp4", "--span", "0", "5", "--span-spool", "s"},
  };
  for (const auto& args : cases) {
    CommandLine cl;
    std::string error;
    // The first argument labels a failure, so every row needs at least one.
    EXPECT_FALSE(Parse(args, cl, error)) << args[0];
    // Returning false is not enough; the caller must also get a message to show.
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace kelv
