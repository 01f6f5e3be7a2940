// The production's data as the build made it: every staged file comes back from resources.dat as
// itself, every settings text reads into its record, and the soundtrack outlasts the timeline.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "parser/settings_reader.hpp"
#include "resources/resource_manager.hpp"

namespace kelv {
namespace {

namespace fs = std::filesystem;

class ArchiveContent : public testing::Test {
 protected:
  // Runs once before the suite's first test, so the tests share one open archive.
  static void SetUpTestSuite() {
    ASSERT_TRUE(RESOURCE_MANAGER_STATIC::Create(ORVANE_BUILD_DIR "/resources.dat"));
  }
  static std::string Load(const std::string& name) {
    std::vector<char> buf;
    // A failed load is recorded without stopping the test, so the caller still gets a string and
    // goes on.
    EXPECT_TRUE(RESOURCE_MANAGER.LoadFile(name.c_str(), &buf)) << name;
    return std::string(buf.begin(), buf.end());
  }
};

TEST_F(ArchiveContent, EveryStagedFileResolvesToItsOwnEntry) {
  const fs::path stage = ORVANE_BUILD_DIR "/stage";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(stage)) {
    if (!entry.is_regular_file()) continue;
    // Archive names are relative to the stage and use forward slashes, so stage/gfx/greets2.png is
    // looked up as "gfx/greets2.png".
    const std::string name = fs::relative(entry.path(), stage).generic_string();
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Load(name), expected) << name;
    ++files;
  }
  // The loop proves that each staged file is in the archive; equal counts also rule out archive
  // entries with no staged file.
  EXPECT_EQ(files, RESOURCE_MANAGER.NumFiles());
  // The names the program loads that are not effect-specific.
  for (const char* name : {"app.gb", "config/scratch.bb", "data/scratch.dat", "gfx/greets2.png",
                           "shaders/out/common_VsQuad.vso", "shaders/out/blur_BoxBlurX.cso",
                           "shaders/out/basic_PsPosColor.pso"}) {
    // Checking the stage is enough, since the loop above compared everything there with the
    // archive.
    EXPECT_TRUE(fs::exists(stage / name)) << name;
  }
}

// Reads an effect's settings text into the record of its factory.
void ReadEffectSettings(const std::string& factory, const std::string& text) {
  // The records are discarded: the caller only checks that reading does not throw. A new factory
  // needs a branch here, or it is reported as unknown.
  if (factory == "intro") parser::ReadSettingsText<IntroSettings>(text);
  else if (factory == "credits") parser::ReadSettingsText<CreditsSettings>(text);
  else if (factory == "landscape") parser::ReadSettingsText<LandscapeSettings>(text);
  else if (factory == "plexus") parser::ReadSettingsText<PlexusEffectSettings>(text);
  else if (factory == "split") parser::ReadSettingsText<SplitSettings>(text);
  else if (factory == "tunnel") parser::ReadSettingsText<TunnelSettings>(text);
  else ADD_FAILURE() << "unknown factory " << factory;
}

TEST_F(ArchiveContent, EverySettingsTextReadsIntoItsRecord) {
  const AppSettings app = parser::ReadSettingsText<AppSettings>(Load("app.gb"));
  const DemoSettings demo = parser::ReadSettingsText<DemoSettings>(Load(app.demo_config));
  EXPECT_FALSE(demo.silent);
  // Must stop the test on a mismatch, because order is indexed by the effect's position below.
  ASSERT_EQ(demo.effects.size(), 6u);
  const std::vector<std::string> order = {"intro", "landscape", "plexus", "tunnel", "split", "credits"};
  for (size_t i = 0; i < demo.effects.size(); ++i) {
    const EffectSetting& e = demo.effects[i];
    EXPECT_EQ(e.factory, order[i]);
    EXPECT_LT(e.start_time, e.end_time) << e.name;
    if (i > 0) {
      // Effects follow each other without gap or overlap: each starts exactly when the one before
      // it ends.
      EXPECT_EQ(e.start_time, demo.effects[i - 1].end_time) << e.name;
    }
    EXPECT_NO_THROW(ReadEffectSettings(e.factory, Load(e.settings))) << e.settings;
  }
}

TEST_F(ArchiveContent, SoundtrackDecodesAndOutlastsTheTimeline) {
  const AppSettings app = parser::ReadSettingsText<AppSettings>(Load("app.gb"));
  const DemoSettings demo = parser::ReadSettingsText<DemoSettings>(Load(app.demo_config));
  // libsndfile expects the format field to be zero when opening a file for reading, and the braces
  // zero the whole struct.
  SF_INFO info{};
  SNDFILE* file = sf_open((std::string(ORVANE_BUILD_DIR) + "/" + demo.soundtrack).c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << demo.soundtrack;
  // sf_readf_float counts frames, but each frame holds one float per channel, so the buffer needs
  // frames times channels.
  std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
  const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  EXPECT_EQ(info.samplerate, 44100);
  // The header's frame count is only a claim; reading that many frames shows that the sound
  // decodes to its end.
  EXPECT_EQ(read, info.frames);
  // Effect times are in milliseconds: a last end_time of 150000 needs 150 seconds, or 6615000
  // frames at 44100 Hz. The last effect stands for the end of the timeline because the effects are
  // in order.
  EXPECT_GE(double(info.frames) / info.samplerate, demo.effects.back().end_time / 1000.0);
}

}  // namespace
}  // namespace kelv
