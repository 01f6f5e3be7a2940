/*
 * Checks how App finds its root folder and how its window procedure turns messages into playback
 * and input changes. The root tests build small folder trees, move the process's working directory
 * into them and compare both the returned path and the directory the search leaves behind. The
 * window tests send messages straight to the static App::WndProc, with g_DemoEngine and g_Graphics
 * pointing at the fixture's own objects. Time comes from a hand-moved counter, so positions can be
 * compared exactly in nanoseconds.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/kelv.hpp"
#include "common/temp_folder.hpp"
#include "engine/demo_engine.hpp"
#include "graphics/graphics.hpp"
#include "platform/window/keyboard.hpp"
#include "platform/window/messages.hpp"

namespace kelv {
namespace {

namespace fs = std::filesystem;
using namespace platform;

constexpr int64_t SECOND = 1'000'000'000;

// A temporary tree; the working directory is restored afterwards.
class FindAppRootTest : public testing::Test {
 protected:
  void SetUp() override {
    _cwd = fs::current_path();
    // The path is made canonical because current_path reports a resolved path; a temporary folder
    // reached through a symbolic link would otherwise never compare equal.
    _root = fs::canonical(test::TestFolder());
    fs::create_directories(_root / "a" / "b");
  }
  // FindAppRoot changes the working directory of the whole process, so without this step later
  // tests would start wherever the search ended.
  void TearDown() override { fs::current_path(_cwd); }
  fs::path _cwd, _root;
  App _app;
};

TEST_F(FindAppRootTest, ClimbsToTheArchiveAndStaysThere) {
  std::ofstream(_root / "resources.dat") << "x";
  fs::current_path(_root / "a" / "b");
  std::string found;
  // The last argument is the program's folder, used when the climb fails. Here it holds no
  // archive, so success must come from climbing two levels, from a/b past a to the root.
  ASSERT_TRUE(_app.FindAppRoot("resources.dat", found, (_root / "a").string()));
  EXPECT_EQ(found, _root.string());
  EXPECT_EQ(fs::current_path(), _root);
}

TEST_F(FindAppRootTest, ADirectoryOfThatNameDoesNotCount) {
  // The decoy sits one level above the start, so a check for mere existence would stop in a
  // instead of climbing on.
  fs::create_directories(_root / "a" / "resources.dat");
  fs::current_path(_root / "a" / "b");
  std::string found = "unchanged";
  // The temporary folder has no archive above it either, so the search reaches the root and fails.
  EXPECT_FALSE(_app.FindAppRoot("resources.dat", found, (_root / "a" / "b").string()));
  EXPECT_EQ(found, "unchanged");
  // A failed search leaves the caller's string alone but not the working directory, which stays at
  // the last folder climbed to.
  EXPECT_EQ(fs::current_path(), fs::path("/"));
}

// Started where no folder up to the root holds the archive: the program's folder, then the data
// folder of an installation beside it. Where the climb finds one, it is taken as before.
TEST_F(FindAppRootTest, WhereTheClimbFindsNoneTheProgramsFolderThenTheInstalledDataFolder) {
  const struct {
    const char* name;
    std::vector<const char*> archives;  // files named resources.dat, relative to the test's folder
    std::vector<const char*> folders;   // folders named resources.dat
    const char* expected;               // the root found, or null for none
  } cases[] = {
      {"beside the program", {"prefix/bin/resources.dat"}, {}, "prefix/bin"},
      {"installed", {"prefix/share/orvane/resources.dat"}, {}, "prefix/share/orvane"},
      {"beside the program before installed",
       {"prefix/bin/resources.dat", "prefix/share/orvane/resources.dat"}, {}, "prefix/bin"},
      {"a folder of that name beside the program does not count",
       {"prefix/share/orvane/resources.dat"}, {"prefix/bin/resources.dat"}, "prefix/share/orvane"},
      {"the climb first", {"start/resources.dat", "prefix/bin/resources.dat"}, {}, "start"},
      {"none anywhere", {}, {"prefix/share/orvane/resources.dat"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own tree, so an archive written for one cannot satisfy the next.
    const fs::path tree = test::TestSubfolder(c.name);
    fs::create_directories(tree / "start" / "below");
    fs::create_directories(tree / "prefix" / "bin");
    for (const char* archive : c.archives) {
      fs::create_directories((tree / archive).parent_path());
      std::ofstream(tree / archive) << "x";
    }
    for (const char* folder : c.folders) fs::create_directories(tree / folder);
    // Set again for each case, because the previous search moved the working directory.
    fs::current_path(tree / "start" / "below");
    std::string found = "unchanged";
    const bool ok = _app.FindAppRoot("resources.dat", found, (tree / "prefix" / "bin").string());
    if (c.expected == nullptr) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(found, "unchanged");
      // Leaves before the null name could be joined to a path.
      continue;
    }
    ASSERT_TRUE(ok);
    const fs::path expected = fs::canonical(tree / c.expected);
    EXPECT_EQ(found, expected.string());
    EXPECT_EQ(fs::current_path(), expected);
  }
}

// The window procedure against a real engine on a counter the test moves.
class WndProcTest : public testing::Test {
 protected:
  // WndProc reaches the engine and graphics through the globals, so they are set before a message
  // is sent. The counter is attached before Start, and the seek to 10 s leaves room to step both
  // ways.
  void SetUp() override {
    g_DemoEngine = &_engine;
    g_Graphics = &_graphics;
    _engine.SetCounterSource(&_counter);
    _engine.Start();
    _engine.Seek(10 * SECOND);
  }
  void TearDown() override {
    g_DemoEngine = nullptr;
    g_Graphics = nullptr;
    Message msg;
    // Empties the message queue so that nothing posted by one test, such as a quit message, is met
    // by the next.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  LRESULT Send(uint32_t message, WPARAM wParam, LPARAM lParam = 0) {
    return App::WndProc(nullptr, message, wParam, lParam);
  }

  App _app;
  Graphics _graphics;
  DemoEngine _engine;
  ManualCounter _counter;
};

// From 10 s, left and right move by 1 s, up and down by 0.1 s. Page down adds 30 s and gives 40 s,
// while page up would give -10 s and is held at 0.
TEST_F(WndProcTest, SeekKeysMoveThePlaybackPosition) {
  struct Case {
    uint32_t message;
    WPARAM key;
    int64_t expected;
  };
  const Case cases[] = {
      {WM_KEYDOWN, VK_LEFT, 9 * SECOND},       {WM_KEYDOWN, VK_RIGHT, 11 * SECOND},
      {WM_KEYDOWN, VK_UP, 9'900'000'000},      {WM_KEYDOWN, VK_DOWN, 10'100'000'000},
      {WM_KEYUP, VK_PRIOR, 0},  // -20 s: the demo clock stops at zero
      {WM_KEYUP, VK_NEXT, 40 * SECOND},
      {WM_KEYUP, VK_HOME, 0},
  };
  for (const Case& c : cases) {
    // Returning to 10 s keeps the steps from adding up across cases.
    _engine.Seek(10 * SECOND);
    EXPECT_EQ(Send(c.message, c.key), 0);
    EXPECT_EQ(_engine.Pos(), c.expected) << "key " << c.key;
  }
}

// Each key is sent with the message it must ignore, so both the position and the pause state have
// to stay as SetUp left them.
TEST_F(WndProcTest, ArrowsActOnKeyDownOnlyOtherKeysOnRelease) {
  Send(WM_KEYUP, VK_LEFT);
  Send(WM_KEYDOWN, VK_HOME);
  Send(WM_KEYDOWN, VK_SPACE);
  EXPECT_EQ(_engine.Pos(), 10 * SECOND);
  EXPECT_FALSE(_engine.IsPaused());
}

TEST_F(WndProcTest, SpacePausesAndResumesWhereItStopped) {
  Send(WM_KEYUP, VK_SPACE);
  EXPECT_TRUE(_engine.IsPaused());
  // These 3 s pass while paused and must not be caught up later: after resuming, one more second
  // gives 11 s, not 14 s.
  _counter.Advance(3 * SECOND);
  EXPECT_EQ(_engine.Pos(), 10 * SECOND);
  Send(WM_KEYUP, VK_SPACE);
  EXPECT_FALSE(_engine.IsPaused());
  _counter.Advance(SECOND);
  EXPECT_EQ(_engine.Pos(), 11 * SECOND);
}

TEST_F(WndProcTest, VTogglesVsyncEscapeQuits) {
  ASSERT_TRUE(_graphics.vsync);
  Send(WM_KEYUP, 'V');
  EXPECT_FALSE(_graphics.vsync);
  Send(WM_KEYUP, 'V');
  EXPECT_TRUE(_graphics.vsync);

  Send(WM_KEYUP, VK_ESCAPE);
  Message msg;
  // Escape is seen as a message waiting in the queue, not as a return value, so it has to be
  // fetched here.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(WndProcTest, MouseMessagesFillTheInputState) {
  // The x coordinate travels as an unsigned 16-bit word, -5 as 65531, and has to be sign-extended
  // again to read -5.
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(uint16_t(-5), 120));
  Send(WM_LBUTTONDOWN, MK_LBUTTON);
  // The wheel amount is in the high word and is signed too. Notches add up between reads: -1 + 1 +
  // 1 gives 1, where keeping just the last message would also give 1 but counting magnitudes would
  // give 3.
  Send(WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(-WHEEL_DELTA)));
  Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA));
  Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA));
  EXPECT_EQ(_app._input.mouseX, -5.0f);
  EXPECT_EQ(_app._input.mouseY, 120.0f);
  EXPECT_TRUE(_app._input.mouseLeft);
  EXPECT_EQ(_app._input.mouseWheel, 1.0f);
  Send(WM_LBUTTONUP, 0);
  EXPECT_FALSE(_app._input.mouseLeft);
}

}  // namespace
}  // namespace kelv
