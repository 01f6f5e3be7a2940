// The music follows the demo clock: the engine with a real stream on SDL's dummy audio driver (which
// plays on its own thread at the real rate, into nothing) is sought, paused, resumed and sent Home
// as the keys do, and after each the stream's position is where the demo clock is.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/temp_folder.hpp"
#include "engine/demo_engine.hpp"
#include "platform/audio/audio.hpp"

namespace kelv {
namespace {

using namespace platform;
namespace fs = std::filesystem;

constexpr int32_t RATE = 44100;
constexpr double LENGTH_SECONDS = 10.0;
// The mixer may take one more device buffer between a command and the reading of the position.
constexpr double SLACK_SECONDS = 0.1;

class MusicClock : public ::testing::Test {
 protected:
  void SetUp() override {
    _file = test::TestFolder() / "quiet.wav";
    SF_INFO info = {};
    info.samplerate = RATE;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(_file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> quiet(size_t(RATE * LENGTH_SECONDS), 0.01f);
    sf_writef_float(f, quiet.data(), sf_count_t(quiet.size()));
    sf_close(f);

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, 0, 0));
    _engine._stream = BASS_StreamCreateFile(false, _file.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_NE(_engine._stream, 0u);
    _engine.SetCounterSource(&_counter);
    _engine.ResetTimeline();
    _engine.Start();  // the stream plays from here, with the clock
  }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

  double MusicSeconds() {
    return BASS_ChannelBytes2Seconds(_engine._stream, BASS_ChannelGetPosition(_engine._stream, BASS_POS_BYTE));
  }
  // Waits (within a generous bound) until the music has played past a moment.
  void PlayUntil(double seconds) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (MusicSeconds() < seconds && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(MusicSeconds(), seconds);
  }
  void Seek(double seconds) {
    _engine.Seek(int64_t(seconds * double(COUNTER_FREQUENCY)));
  }

  fs::path _file;
  ManualCounter _counter;
  DemoEngine _engine;  // destroyed first: frees the stream and the output
};

TEST_F(MusicClock, FollowsSeeksPausesAndHome) {
  Seek(4.0);
  EXPECT_NEAR(MusicSeconds(), 4.0, SLACK_SECONDS);
  PlayUntil(4.05);

  _engine.SetPaused(true);
  const double paused = MusicSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_DOUBLE_EQ(MusicSeconds(), paused) << "paused music stands still";

  Seek(7.5);  // a seek while paused moves the music, which stays paused
  EXPECT_DOUBLE_EQ(MusicSeconds(), 7.5);
  _engine.SetPaused(false);
  PlayUntil(7.55);

  Seek(0.0);  // Home
  EXPECT_NEAR(MusicSeconds(), 0.0, SLACK_SECONDS);
  PlayUntil(0.05);
}

TEST_F(MusicClock, PlaysAgainAfterASeekBackFromItsEnd) {
  Seek(LENGTH_SECONDS - 0.05);
  PlayUntil(LENGTH_SECONDS);
  Seek(2.0);
  EXPECT_NEAR(MusicSeconds(), 2.0, SLACK_SECONDS);
  PlayUntil(2.05);
}

// --loop S E: when the demo clock reaches the end, the music goes back to the start with it.
TEST_F(MusicClock, ALoopTakesTheMusicBackWithTheClock) {
  _engine.SetLoop(int64_t(3.0 * double(COUNTER_FREQUENCY)), int64_t(5.0 * double(COUNTER_FREQUENCY)));
  Seek(5.0);
  _engine.Tick();
  EXPECT_NEAR(TicksToSeconds(_engine.Pos()), 3.0, SLACK_SECONDS);
  EXPECT_NEAR(MusicSeconds(), 3.0, SLACK_SECONDS);
  PlayUntil(3.05);
}

}  // namespace
}  // namespace kelv
