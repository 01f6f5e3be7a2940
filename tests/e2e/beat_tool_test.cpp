// orvane-beat on music of known rhythm: the low curve peaks at the kicks, the high one at the hats.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "e2e.hpp"

namespace kelv::e2e {
namespace {

// Reads the float tracks of a blackboard data file: name -> samples.
std::map<std::string, std::vector<float>> ReadCurves(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = 0;
  // Past the end this yields 0 but still advances, so a file that is cut short fails the final
  // size check instead of reading stray memory.
  auto i32 = [&] {
    int32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, &bytes[at], 4);
    at += 4;
    return v;
  };
  auto f32 = [&] {
    float v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, &bytes[at], 4);
    at += 4;
    return v;
  };
  std::map<std::string, std::vector<float>> curves;
  const int32_t count = i32();
  for (int32_t e = 0; e < count && at < bytes.size(); ++e) {
    const int32_t length = i32();
    const std::string name(&bytes[at], size_t(length));
    at += size_t(length);
    EXPECT_EQ(i32(), 1) << name;  // float track
    // Skips four floats, 16 bytes, that this test does not check; the step between samples comes
    // right after them.
    f32(), f32(), f32(), f32();
    EXPECT_FLOAT_EQ(f32(), 0.01f) << name;  // 100 Hz
    std::vector<float>& samples = curves[name];
    samples.resize(size_t(i32()));
    for (float& s : samples) s = f32();
  }
  // Every byte must be accounted for. A curve with a 7-letter name and 400 samples takes 39 + 1600
  // bytes, so two of them after the 4-byte count make 3282.
  EXPECT_EQ(at, bytes.size());
  return curves;
}

TEST(BeatTool, LowCurvePeaksOnKicksHighCurveOnHats) {
  // Four seconds at 44100 Hz: a 50 Hz kick on every second, a burst of hiss on every half second
  // in between.
  const int rate = 44100;
  std::vector<float> mono(size_t(4 * rate), 0.0f);
  uint32_t noise = 1;
  for (int beat = 0; beat < 4; ++beat) {
    // The kick lasts 8820 samples, 0.2 seconds, and has faded to about a twentieth by then, so it
    // is over well before the hat.
    for (int n = 0; n < rate / 5; ++n) {
      mono[size_t(beat * rate + n)] += 0.8f * std::sin(2 * 3.14159265f * 50 * n / rate) * std::exp(-n / 3000.0f);
    }
    for (int n = 0; n < rate / 20; ++n) {
      // Unsigned arithmetic wraps, so the fixed seed gives the same hiss on every run. The top 24
      // bits divided by 2^23, less 1, lie from -1 up to just below 1.
      noise = noise * 1664525u + 1013904223u;
      mono[size_t(beat * rate + rate / 2 + n)] += 0.3f * ((noise >> 8) / 8388608.0f - 1.0f) * std::exp(-n / 400.0f);
    }
  }
  const std::string dir = FreshDirectory("beat");
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open((dir + "/music.wav").c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  sf_writef_float(file, mono.data(), sf_count_t(mono.size()));
  // Closing completes the file on disk before the tool opens it.
  sf_close(file);

  const RunResult run = RunInBuildDir("./tools/assets/orvane-beat '" + dir + "/music.wav' '" + dir + "/beat.dat'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  auto curves = ReadCurves(dir + "/beat.dat");
  ASSERT_EQ(curves.size(), 2u);
  const std::vector<float>& low = curves["Beat-Lo"];
  const std::vector<float>& high = curves["Beat-Hi"];
  // Four seconds at 100 samples a second. The lookup by name would insert an empty curve if the
  // name were absent, so these size checks also guard the indexing below.
  ASSERT_EQ(low.size(), 400u);
  ASSERT_EQ(high.size(), 400u);
  for (int beat = 0; beat < 4; ++beat) {
    // Looks 50 ms after the kick starts and 20 ms after the hat does: for beat 2, samples 205 and
    // 252, or 2.05 and 2.52 seconds.
    const size_t kick = size_t(beat * 100 + 5), hat = size_t(beat * 100 + 52);
    EXPECT_GT(low[kick], 0.5f) << beat;
    // The ratio shows that the bands are separated, which a curve that is loud throughout would
    // fail.
    EXPECT_GT(low[kick], 3 * low[hat]) << beat;
    EXPECT_GT(high[hat], 0.5f) << beat;
    EXPECT_GT(high[hat], 3 * high[kick]) << beat;
  }
  // Written as a positive range test so that a NaN fails too.
  for (float v : low) ASSERT_TRUE(v >= 0.0f && v <= 1.0f);

  // An input that cannot be opened must show in the exit code.
  EXPECT_NE(RunInBuildDir("./tools/assets/orvane-beat /nonexistent.wav '" + dir + "/x.dat'").exitCode, 0);
}

}  // namespace
}  // namespace kelv::e2e
