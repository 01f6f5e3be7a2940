// The soundtrack output through SDL's disk driver, which writes every mixed sample to a file, so
// a test can see exactly what would have been heard.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "common/temp_folder.hpp"
#include "engine/timer.hpp"
#include "platform/audio/audio.hpp"

// libvorbis keeps its stream header when libsndfile gives up on a cut Ogg file; that is the
// library's own small loss on bad input, not ours, and would fail the leak-checking builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

namespace kelv {
namespace {

using namespace platform;
namespace fs = std::filesystem;

constexpr int32_t RATE = 44100;
constexpr int64_t FRAMES = 2 * RATE;
constexpr float SCALE = 131072.0f;  // sample i holds (i + 1) / SCALE: exact in float, never zero

float RampValue(int64_t i) { return float(i + 1) / SCALE; }

void WriteSound(const fs::path& path, int32_t format, int32_t rate, int32_t channels, int64_t frames) {
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  std::vector<float> data(size_t(frames * channels));
  for (int64_t i = 0; i < frames; ++i)
    for (int32_t c = 0; c < channels; ++c) data[size_t(i * channels + c)] = RampValue(i);
  sf_writef_float(f, data.data(), frames);
  sf_close(f);
}

class Soundtrack : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = test::TestFolder();
    _output = _dir / "out.raw";
    _wav = _dir / "ramp.wav";
    WriteSound(_wav, SF_FORMAT_WAV | SF_FORMAT_FLOAT, RATE, 1, FRAMES);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", _output.c_str(), 1);
  }
  void TearDown() override {
    BASS_Free();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }

  int64_t Frame(HSTREAM s) { return int64_t(BASS_ChannelGetPosition(s, BASS_POS_BYTE) / AUDIO_FRAME_BYTES); }
  // Waits (up to a generous bound) until the stream has played past a frame.
  void PlayUntil(HSTREAM s, int64_t frame) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Frame(s) < frame && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(Frame(s), frame);
  }
  // The stream frames heard, in order: each nonzero left sample turned back into its index.
  std::vector<int64_t> Heard() {
    BASS_Free();  // closes the file
    std::ifstream in(_output, std::ios::binary);
    std::vector<float> samples;
    float pair[2];
    std::vector<int64_t> frames;
    while (in.read(reinterpret_cast<char*>(pair), sizeof(pair))) {
      if (pair[0] != 0.0f) frames.push_back(int64_t(pair[0] * SCALE) - 1);
    }
    return frames;
  }
  static bool Consecutive(const std::vector<int64_t>& f) {
    for (size_t i = 1; i < f.size(); ++i)
      if (f[i] != f[i - 1] + 1) return false;
    return true;
  }

  fs::path _dir, _output, _wav;
};

TEST_F(Soundtrack, ASeekToDemoTimeStartsAtTheTimeCutToWholeMilliseconds) {
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, 0, 0));
  const HSTREAM s = BASS_StreamCreateFile(false, _wav.c_str(), 0, 0, BASS_STREAM_PRESCAN);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(BASS_ChannelGetLength(s, BASS_POS_BYTE), QWORD(FRAMES) * AUDIO_FRAME_BYTES);

  const int64_t demoTime = 1234500 * (COUNTER_FREQUENCY / 1000000);  // 1.2345 s
  BASS_ChannelSetPosition(s, BASS_ChannelSeconds2Bytes(s, TicksToWholeMilliseconds(demoTime)), BASS_POS_BYTE);
  BASS_ChannelPlay(s, false);
  PlayUntil(s, 54419 + 4096);
  const std::vector<int64_t> heard = Heard();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), 54419) << "1.234 s at 44100 Hz";
  EXPECT_TRUE(Consecutive(heard));
}

TEST_F(Soundtrack, PauseHoldsThePositionAndPlayResumesThere) {
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, 0, 0));
  const HSTREAM s = BASS_StreamCreateFile(false, _wav.c_str(), 0, 0, 0);
  ASSERT_NE(s, 0u);
  BASS_ChannelPlay(s, false);
  PlayUntil(s, 3000);
  BASS_ChannelPause(s);
  const int64_t stopped = Frame(s);
  EXPECT_FALSE(BASS_ChannelIsPlaying(s));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // silence goes to the file meanwhile
  EXPECT_EQ(Frame(s), stopped);
  BASS_ChannelPlay(s, false);
  PlayUntil(s, stopped + 3000);
  const std::vector<int64_t> heard = Heard();
  ASSERT_GE(heard.size(), size_t(stopped + 3000));
  EXPECT_EQ(heard.front(), 0);
  EXPECT_TRUE(Consecutive(heard)) << "nothing skipped or repeated across the pause";
}

TEST_F(Soundtrack, SilentStreamKeepsPlayingAtVolumeZero) {
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, 0, 0));
  const HSTREAM s = BASS_StreamCreateFile(false, _wav.c_str(), 0, 0, 0);
  BASS_ChannelPlay(s, false);
  BASS_ChannelSetAttribute(s, BASS_ATTRIB_VOL, 0.0f);
  const int64_t from = Frame(s);
  PlayUntil(s, from + 4096);
  const std::vector<int64_t> heard = Heard();
  // Whatever slipped out before the volume call is at most one device buffer.
  EXPECT_LE(heard.size(), 4096u);
}

TEST_F(Soundtrack, OtherRatesAndFormatsAreDecodedToTheOutputRate) {
  const fs::path ogg = _dir / "ramp.ogg";
  const fs::path half = _dir / "half.wav";
  WriteSound(ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, RATE, 2, RATE / 2);
  WriteSound(half, SF_FORMAT_WAV | SF_FORMAT_FLOAT, RATE / 2, 1, 1000);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, 0, 0));

  const HSTREAM o = BASS_StreamCreateFile(false, ogg.c_str(), 0, 0, 0);
  ASSERT_NE(o, 0u);
  EXPECT_EQ(BASS_ChannelGetLength(o, BASS_POS_BYTE), QWORD(RATE / 2) * AUDIO_FRAME_BYTES);

  // 22050 Hz doubled: each input sample, then the midpoint to the next.
  const HSTREAM h = BASS_StreamCreateFile(false, half.c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), QWORD(2000) * AUDIO_FRAME_BYTES);
  BASS_ChannelSetPosition(h, 100 * AUDIO_FRAME_BYTES, BASS_POS_BYTE);  // input frame 50
  BASS_ChannelPlay(h, false);
  PlayUntil(h, 1900);
  BASS_StreamFree(o);
  std::vector<int64_t> unused;
  BASS_Free();
  std::ifstream in(_output, std::ios::binary);
  std::vector<float> left;
  float pair[2];
  while (in.read(reinterpret_cast<char*>(pair), sizeof(pair)))
    if (pair[0] != 0.0f) left.push_back(pair[0]);
  ASSERT_GE(left.size(), 3u);
  EXPECT_FLOAT_EQ(left[0], RampValue(50));
  EXPECT_FLOAT_EQ(left[1], (RampValue(50) + RampValue(51)) / 2);
  EXPECT_FLOAT_EQ(left[2], RampValue(51));
}

TEST_F(Soundtrack, MissingCorruptAndTruncatedFilesNeverCrash) {
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, 0, 0));
  EXPECT_EQ(BASS_StreamCreateFile(false, (_dir / "missing.ogg").c_str(), 0, 0, 0), 0u);

  const fs::path junk = _dir / "junk.ogg";
  std::ofstream(junk, std::ios::binary) << std::string(5000, '\x5a');
  EXPECT_EQ(BASS_StreamCreateFile(false, junk.c_str(), 0, 0, 0), 0u);

  const fs::path cut = _dir / "cut.ogg";
  WriteSound(cut, SF_FORMAT_OGG | SF_FORMAT_VORBIS, RATE, 2, RATE);
  for (uintmax_t size : {fs::file_size(cut) / 2, uintmax_t(200), uintmax_t(0)}) {
    fs::resize_file(cut, size);
    const HSTREAM s = BASS_StreamCreateFile(false, cut.c_str(), 0, 0, 0);
    if (s != 0) {  // what decodes of a cut file plays; it must not read past its end
      BASS_ChannelPlay(s, false);
      BASS_StreamFree(s);
    }
  }
  EXPECT_FALSE(BASS_Init(-1, 44100, 0, 0, 0)) << "already open";
}

// Decoding runs on a worker from the moment a stream opens: a stream used at once hears every
// sample from where it was put, and streams freed, or left to the output's close, while they
// decode are joined, not raced.
TEST_F(Soundtrack, ConcurrentDecodesAreJoinedWhetherUsedOrFreed) {
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, 0, 0));
  const HSTREAM used = BASS_StreamCreateFile(false, _wav.c_str(), 0, 0, 0);
  const HSTREAM freed = BASS_StreamCreateFile(false, _wav.c_str(), 0, 0, 0);
  const HSTREAM left = BASS_StreamCreateFile(false, _wav.c_str(), 0, 0, 0);
  ASSERT_TRUE(used != 0 && freed != 0 && left != 0);
  EXPECT_TRUE(BASS_StreamFree(freed));
  BASS_ChannelSetPosition(used, 1000 * AUDIO_FRAME_BYTES, BASS_POS_BYTE);
  BASS_ChannelPlay(used, false);
  PlayUntil(used, 1000 + 4096);
  const std::vector<int64_t> heard = Heard();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), 1000);
  EXPECT_TRUE(Consecutive(heard));
}

TEST_F(Soundtrack, WithoutADeviceStreamsKeepTimeOnTheClock) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, 0, 0));
  const HSTREAM s = BASS_StreamCreateFile(false, _wav.c_str(), 0, 0, 0);
  ASSERT_NE(s, 0u);
  BASS_ChannelSetPosition(s, BASS_ChannelSeconds2Bytes(s, -3.0), BASS_POS_BYTE);
  EXPECT_EQ(Frame(s), 0) << "a position before the start is the start";
  BASS_ChannelPlay(s, false);
  PlayUntil(s, 441);
  BASS_ChannelPause(s);
  const int64_t stopped = Frame(s);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Frame(s), stopped);
  BASS_ChannelSetPosition(s, BASS_ChannelSeconds2Bytes(s, 1.5), BASS_POS_BYTE);
  EXPECT_EQ(Frame(s), 66150);
  BASS_ChannelSetPosition(s, BASS_ChannelSeconds2Bytes(s, 1e12), BASS_POS_BYTE);
  EXPECT_EQ(Frame(s), FRAMES) << "past the end is the end";
  EXPECT_FALSE(BASS_ChannelIsPlaying(s));
}

TEST_F(Soundtrack, ASeekBackAfterTheEndPlaysOn) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, 0, 0));
  const HSTREAM s = BASS_StreamCreateFile(false, _wav.c_str(), 0, 0, 0);
  ASSERT_NE(s, 0u);
  BASS_ChannelSetPosition(s, BASS_ChannelSeconds2Bytes(s, 1.99), BASS_POS_BYTE);
  BASS_ChannelPlay(s, false);
  PlayUntil(s, FRAMES);
  EXPECT_FALSE(BASS_ChannelIsPlaying(s)) << "nothing left to hear at the end";
  BASS_ChannelSetPosition(s, BASS_ChannelSeconds2Bytes(s, 0.5), BASS_POS_BYTE);
  EXPECT_TRUE(BASS_ChannelIsPlaying(s));
  PlayUntil(s, RATE / 2 + 441);
  BASS_ChannelPause(s);
  BASS_ChannelSetPosition(s, BASS_ChannelSeconds2Bytes(s, 0.25), BASS_POS_BYTE);
  EXPECT_FALSE(BASS_ChannelIsPlaying(s)) << "a seek does not resume a paused stream";
}

}  // namespace
}  // namespace kelv
