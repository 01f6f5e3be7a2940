// The built-in decoder, which the Windows build plays its soundtrack through, read side by side with
// libsndfile, which the Linux build uses: a soundtrack must sound the same on both.
#include "platform/audio/sound_decoder.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"

namespace kelv::platform {
namespace {

namespace fs = std::filesystem;

struct Decoded {
  SoundFileInfo info;
  std::vector<float> samples;
};

// Reads in steps that do not divide the length, so every read continues where the last stopped.
std::vector<float> ReadAll(SoundDecoder& decoder, int32_t channels) {
  std::vector<float> samples;
  std::vector<float> chunk(size_t(997 * channels));
  while (int64_t got = decoder.Read(chunk.data(), 997)) {
    samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * channels);
  }
  return samples;
}

Decoded ReadWithSndfile(const fs::path& path) {
  Decoded d;
  SF_INFO info = {};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
  if (f == nullptr) return d;
  d.info = {info.channels, info.samplerate, info.frames};
  d.samples.resize(size_t(info.frames * info.channels));
  d.samples.resize(size_t(sf_readf_float(f, d.samples.data(), info.frames) * info.channels));
  sf_close(f);
  return d;
}

// Full scale with room to spare, some values beyond it (kept by float files, clipped by integer
// ones), and every channel different.
void WriteWithSndfile(const fs::path& path, int32_t format, int32_t rate, int32_t channels, int64_t frames) {
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  std::vector<float> data(size_t(frames * channels));
  for (int64_t i = 0; i < frames; ++i)
    for (int32_t c = 0; c < channels; ++c)
      data[size_t(i * channels + c)] = 1.1f * float(std::sin(0.01 * double(i) * (c + 1) + c));
  sf_writef_float(f, data.data(), frames);
  sf_close(f);
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xff);
  return s;
}

std::string Chunk(const std::string& id, const std::string& body) {
  return id + Le(uint32_t(body.size()), 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

std::string Format(uint32_t tag, uint32_t channels, uint32_t bits) {
  const uint32_t align = channels * bits / 8;
  return Chunk("fmt ", Le(tag, 2) + Le(channels, 2) + Le(44100, 4) + Le(44100 * align, 4) + Le(align, 2) +
                           Le(bits, 2));
}

std::string Riff(const std::string& chunks) {
  return "RIFF" + Le(uint32_t(4 + chunks.size()), 4) + "WAVE" + chunks;
}

class SoundDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = test::TestFolder();
  }

  // Decodes with the built-in decoder; an open that fails leaves the info empty.
  Decoded Decode(const fs::path& path, std::string* problem = nullptr) {
    Decoded d;
    SoundDecoder decoder;
    std::string why;
    if (!decoder.Open(path.c_str(), &d.info, &why)) {
      if (problem != nullptr) *problem = why;
      return {};
    }
    d.samples = ReadAll(decoder, d.info.channels);
    return d;
  }

  fs::path _dir;
};

TEST_F(SoundDecoderTest, WavOfEverySampleTypeReadsExactlyAsLibsndfileReadsIt) {
  struct Case {
    const char* name;
    int32_t format;
    int32_t channels;
  };
  // libsndfile writes float files with PEAK and fact chunks, and WAVEX with the extensible format,
  // so the chunk walk and the sub-format are covered too.
  const Case cases[] = {
      {"u8 mono", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1},
      {"16-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2},
      {"24-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2},
      {"32-bit int stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2},
      {"float stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2},
      {"double mono", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1},
      {"extensible 16-bit 6 channels", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 6},
      {"extensible float stereo", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = _dir / "sound.wav";
    WriteWithSndfile(path, c.format, 22050, c.channels, 5000);
    const Decoded ours = Decode(path);
    const Decoded theirs = ReadWithSndfile(path);
    EXPECT_EQ(ours.info.channels, c.channels);
    EXPECT_EQ(ours.info.rate, 22050);
    EXPECT_EQ(ours.info.frames, 5000);
    ASSERT_EQ(ours.samples.size(), size_t(5000 * c.channels));
    EXPECT_TRUE(ours.samples == theirs.samples);
  }
}

TEST_F(SoundDecoderTest, ChunksOfOddSizeBeforeTheSamplesAreSkippedWithTheirPadByte) {
  const fs::path path = _dir / "padded.wav";
  const std::string samples = Le(0x4000, 2) + Le(0xc000, 2);  // 0.5, -0.5
  WriteBytes(path, Riff(Format(1, 1, 16) + Chunk("LIST", "abc") + Chunk("data", samples)));
  const Decoded d = Decode(path);
  EXPECT_EQ(d.samples, (std::vector<float>{0.5f, -0.5f}));
}

TEST_F(SoundDecoderTest, WavThatIsNotSoundItReadsFailsToOpenWithAReason) {
  const std::string samples = Le(1, 2) + Le(2, 2);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", std::string(5000, 'Z')},
      {"RIFF of another kind", "RIFF" + Le(4, 4) + "AVI "},
      {"format but no samples", Riff(Format(1, 1, 16))},
      {"samples before format", Riff(Chunk("data", samples) + Format(1, 1, 16))},
      {"compressed samples (ADPCM)", Riff(Format(2, 1, 4) + Chunk("data", samples))},
      {"12-bit samples", Riff(Format(1, 1, 12) + Chunk("data", samples))},
      {"no channels", Riff(Format(1, 0, 16) + Chunk("data", samples))},
      {"header cut inside the format", Riff(Format(1, 1, 16) + Chunk("data", samples)).substr(0, 30)},
      {"chunk longer than the file", Riff("LIST" + Le(0x7ffffff0, 4) + "abcd")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = _dir / "bad.wav";
    WriteBytes(path, c.bytes);
    std::string problem;
    const Decoded d = Decode(path, &problem);
    EXPECT_TRUE(d.samples.empty());
    EXPECT_FALSE(problem.empty());
  }
  std::string problem;
  Decode(_dir / "missing.wav", &problem);
  EXPECT_FALSE(problem.empty());
}

TEST_F(SoundDecoderTest, WavCutShortGivesTheWholeFramesItHolds) {
  const fs::path path = _dir / "cut.wav";
  WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 1000);
  const Decoded whole = Decode(path);
  const uintmax_t header = fs::file_size(path) - 1000 * 4;
  fs::resize_file(path, header + 600 * 4 + 3);  // frame 600 cut after 3 of its 4 bytes
  const Decoded cut = Decode(path);
  EXPECT_EQ(cut.info.frames, 1000) << "the header's count is only a hint";
  ASSERT_EQ(cut.samples.size(), 600u * 2);
  EXPECT_TRUE(std::equal(cut.samples.begin(), cut.samples.end(), whole.samples.begin()));
}

TEST_F(SoundDecoderTest, OggVorbisDecodesAsLibvorbisDoes) {
  const fs::path path = _dir / "sound.ogg";
  WriteWithSndfile(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 44100);
  const Decoded ours = Decode(path);
  const Decoded theirs = ReadWithSndfile(path);
  EXPECT_EQ(ours.info.channels, 2);
  EXPECT_EQ(ours.info.rate, 44100);
  EXPECT_EQ(ours.info.frames, 44100);
  ASSERT_EQ(ours.samples.size(), theirs.samples.size());
  float worst = 0.0f;
  for (size_t i = 0; i < ours.samples.size(); ++i)
    worst = std::max(worst, std::abs(ours.samples[i] - theirs.samples[i]));
  EXPECT_LT(worst, 1e-4f) << "two decoders of one stream differ only in rounding";
}

// A cut Ogg file either fails to open or plays the start of the sound, up to the packet the cut
// went through, which decodes to whatever it decodes to; it is never read past its end (the
// sanitizer builds check that).
TEST_F(SoundDecoderTest, OggVorbisCutShortPlaysTheStartOfTheSound) {
  constexpr size_t LONGEST_PACKET = 4096 * 2;  // frames of the longest Vorbis block, both channels
  const fs::path path = _dir / "cut.ogg";
  WriteWithSndfile(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 44100);
  const Decoded whole = Decode(path);
  const uintmax_t size = fs::file_size(path);
  for (uintmax_t cut : {size * 3 / 4, size / 2, uintmax_t(200), uintmax_t(4)}) {
    SCOPED_TRACE(cut);
    fs::resize_file(path, cut);
    const Decoded d = Decode(path);
    ASSERT_LE(d.samples.size(), whole.samples.size());
    const size_t sound = d.samples.size() > LONGEST_PACKET ? d.samples.size() - LONGEST_PACKET : 0;
    EXPECT_TRUE(std::equal(d.samples.begin(), d.samples.begin() + sound, whole.samples.begin()));
  }
}

}  // namespace
}  // namespace kelv::platform
