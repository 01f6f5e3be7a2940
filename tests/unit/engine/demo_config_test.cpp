/*
 * Starts a real DemoEngine from a small packed archive and checks how its timeline, effects,
 * soundtrack and failure reports come out. InitWith writes the demo text, packs it with two
 * settings files, loads the result into the global resource manager and calls the engine's Init.
 * The engine then makes probe effects, which record what reached them in a map the fixture owns,
 * while the fixture gathers log text for the tests to search. A test that starts the engine more
 * than once calls Fresh before each start, so that no engine, record or resource manager carries
 * over.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../../tools/pack/archive_builder.hpp"
#include "common/temp_folder.hpp"
#include "core/init_sequence.hpp"
#include "core/log.hpp"
#include "engine/demo_engine.hpp"
#include "resources/resource_manager.hpp"

namespace kelv {
namespace {

namespace fs = std::filesystem;

// What each created effect saw, by instance name.
struct Seen {
  uint32_t id = 0;
  std::string configName;
  std::string config;
  int inits = 0;
  // Counts calls rather than content, so an empty settings file (configs 1, config "") can be told
  // from one that never arrived (configs 0).
  int configs = 0;
};

// A probe that writes into the fixture's map under its instance name. Two probes of the same name
// would share one record, so the entries of a test need distinct names.
class ConfigEffect : public BaseEffect {
 public:
  ConfigEffect(const char* name, const char* config, uint32_t id, std::map<std::string, Seen>* seen)
      : BaseEffect(name, config, id), _seen(seen) {
    (*_seen)[_instanceName].id = id;
    (*_seen)[_instanceName].configName = _configName;
  }
  const char* FactoryName() const override { return "probe"; }
  bool OnConfigChanged(const std::vector<char>& buf) override {
    Seen& s = (*_seen)[_instanceName];
    s.config.assign(buf.begin(), buf.end());
    ++s.configs;
    return false;  // ignored: the effect is still initialised and run
  }
  bool Init() override {
    ++(*_seen)[_instanceName].inits;
    // The name alone decides the result: an entry named "broken" makes start-up fail here, after
    // its call has been counted.
    return _instanceName != "broken";
  }

 private:
  std::map<std::string, Seen>* _seen;
};

// Builds one timeline entry as demo text, with start and end in milliseconds. The strings are
// pasted in unescaped, so a quote inside a name would end the value early.
std::string Entry(const char* name, int start, int end, const char* settings, bool force = false,
                  const char* factory = "probe") {
  return std::string("{ factory: \"") + factory + "\"; name: \"" + name + "\"; start_time: " + std::to_string(start) +
         "; end_time: " + std::to_string(end) + "; settings: \"" + settings + "\"; force: " +
         (force ? "true" : "false") + "; }";
}

class DemoConfig : public ::testing::Test, public LogSink {
 protected:
  void SetUp() override {
    ResetInitSequence();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    _dir = test::TestFolder();
    Fresh();
  }
  // A new engine with the probe factory registered, and a clean record of what happened.
  void Fresh() {
    ResetInitSequence();
    _seen.clear();
    _log.clear();
    delete g_ResourceManager;
    g_ResourceManager = nullptr;
    // The new engine is built before the assignment destroys the old one, and it opens nothing
    // until InitWith calls Init.
    _engine = std::make_unique<DemoEngine>();
    _engine->RegisterFactory("probe", [this](const char* name, const char* config, uint32_t id) {
      return new ConfigEffect(name, config, id, &_seen);
    });
  }
  void TearDown() override {
    _engine.reset();
    ResetInitSequence();
    delete g_ResourceManager;
    g_ResourceManager = nullptr;
    unsetenv("SDL_AUDIODRIVER");
  }
  void Log(const LogEntry& entry) override { _log += std::string(entry.text) + "\n"; }
  // The prefix and the newline added by Log pin both ends of the line, so a failure matches only
  // as the complete text after the mark, not as part of a longer one.
  bool Reported(const std::string& failure) const { return _log.find("[XX] " + failure + "\n") != std::string::npos; }

  // A soundtrack of a tenth of a second of silence.
  std::string Soundtrack() {
    const fs::path path = _dir / "music.wav";
    SF_INFO info = {};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<short> zeros(4410);
    sf_write_short(f, zeros.data(), sf_count_t(zeros.size()));
    sf_close(f);
    return path.string();
  }

  // Returns what Init returned; trouble with packing or reading the archive fails the test
  // separately. Call it once per Fresh, as a second call would overwrite the resource manager
  // pointer without deleting the first.
  bool InitWith(const std::string& soundtrack, const std::vector<std::string>& entries) {
    std::string demo = "{ soundtrack: \"" + soundtrack + "\"; silent: true; effects: [";
    for (const std::string& e : entries) demo += e + ",";
    demo += "]; }";
    const std::vector<pack::PackFile> files = {{"demo.gb", {demo.begin(), demo.end()}},
                                               {"fx/a.gb", {'A', '!'}},
                                               {"fx/empty.gb", {}}};
    std::vector<char> image;
    std::string error;
    EXPECT_TRUE(pack::BuildArchive(files, 9, &image, &error)) << error;
    g_ResourceManager = new RESOURCE_MANAGER_STATIC("memory");
    FILE* f = tmpfile();
    fwrite(image.data(), 1, image.size(), f);
    // Writing left the position at the end of the file; Read has to start at the archive's first
    // byte.
    rewind(f);
    EXPECT_TRUE(g_ResourceManager->Read(f));
    fclose(f);
    return _engine->Init("demo.gb", nullptr);
  }

  fs::path _dir;
  std::string _log;
  std::map<std::string, Seen> _seen;
  // Declared last so that it is destroyed before _seen, which its effects point into.
  std::unique_ptr<DemoEngine> _engine;
};

// A capture's music is heard nowhere: the engine opens no sound device at all, whatever driver the
// system would choose (SDL's disk driver makes its file only when a device opens).
TEST_F(DemoConfig, PlayingWithoutASoundDeviceOpensNone) {
  const fs::path heard = _dir / "heard.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", heard.c_str(), 1);
  // The pass with a device comes first as the control: it proves that the disk driver does make
  // its file here, without which a missing file in the second pass would mean nothing.
  for (const bool withoutDevice : {false, true}) {
    Fresh();
    // The first pass leaves its file behind, which would look like an opened device in the second.
    fs::remove(heard);
    if (withoutDevice) _engine->PlayWithoutSoundDevice();
    ASSERT_TRUE(InitWith(Soundtrack(), {Entry("only", 0, 1000, "fx/a.gb")})) << _log;
    EXPECT_NE(_engine->_stream, 0u) << "the soundtrack still plays on the clock";
    EXPECT_EQ(fs::exists(heard), !withoutDevice) << (withoutDevice ? "a device was opened" : "no device to compare");
  }
  _engine.reset();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // TearDown clears only SDL_AUDIODRIVER, so this variable is cleared here.
  unsetenv("SDL_DISKAUDIOFILE");
}

TEST_F(DemoConfig, CreatesConfiguresInitialisesAndPlacesEveryEffect) {
  ASSERT_TRUE(InitWith(Soundtrack(), {Entry("late", 2500, 4000, "fx/a.gb"), Entry("early", 0, 1000, "fx/empty.gb")}))
      << _log;
  // Ids follow the order of the entries in the demo text, from 1, although the timeline is later
  // sorted by start time.
  EXPECT_EQ(_seen["late"].id, 1u);
  EXPECT_EQ(_seen["early"].id, 2u);
  EXPECT_EQ(_seen["late"].config, "A!");
  EXPECT_EQ(_seen["late"].configName, "fx/a.gb");
  EXPECT_EQ(_seen["early"].configs, 1) << "an empty settings file still reaches the effect";
  EXPECT_EQ(_seen["early"].config, "");
  EXPECT_EQ(_seen["early"].inits, 1);
  EXPECT_NE(_engine->_stream, 0u);
  EXPECT_TRUE(_engine->_settings.silent);

  ASSERT_EQ(_engine->_effects.size(), 2u);
  EXPECT_EQ(_engine->_effects[0]->_instanceName, "early") << "sorted by start";
  EXPECT_EQ(_engine->_effects[1]->_startTime, 2500 * (COUNTER_FREQUENCY / 1000));
  // At time 0 "early" (0 to 1000 ms) is already active, while "late" waits for 2500 ms.
  EXPECT_EQ(_engine->_activeEffects.size(), 1u);
  EXPECT_EQ(_engine->_pendingEffects.size(), 1u);
  EXPECT_TRUE(_engine->_effects[0]->_running) << "active at time 0 without OnStart";
}

TEST_F(DemoConfig, AMissingSoundtrackFailsStartUpButTheTimelineIsBuilt) {
  EXPECT_FALSE(InitWith((_dir / "missing.ogg").string(), {Entry("a", 0, 1000, "fx/a.gb")}));
  // Failures are looked up by the literal text of the failed expression, so rewording that
  // expression in the engine breaks this test.
  EXPECT_TRUE(Reported("_stream = BASS_StreamCreateFile(false, _settings.soundtrack.c_str(), 0, 0, BASS_STREAM_PRESCAN)"))
      << _log;
  EXPECT_FALSE(Reported("BASS_Init(-1, 44100, 0, 0, 0)"));
  EXPECT_EQ(_engine->_activeEffects.size(), 1u);
}

// In each case the first entry is acceptable to create and the start-up stops before "b" exists.
// In the "broken" case this also shows that an effect is initialised before the next one is
// created.
TEST_F(DemoConfig, EachBadTimelineIsReportedWithItsReason) {
  struct Case {
    std::vector<std::string> entries;
    const char* failure;
    const char* logged;
  };
  const Case cases[] = {
      {{Entry("a", 0, 1, "fx/a.gb", true), Entry("b", 0, 1, "fx/a.gb", true)}, "!hasForceEffect",
       "Only a single effect can be marked as force!"},
      {{Entry("a", 0, 1, "fx/a.gb"), Entry("b", 0, 1, "fx/a.gb", false, "nope")}, "it != _effectFactories.end()",
       "Unable to find factory: nope"},
      {{Entry("broken", 0, 1, "fx/a.gb"), Entry("b", 0, 1, "fx/a.gb")}, "effect->Init()", nullptr},
  };
  for (const Case& c : cases) {
    Fresh();
    EXPECT_FALSE(InitWith(Soundtrack(), c.entries)) << c.failure;
    EXPECT_TRUE(Reported(c.failure)) << _log;
    // The failure is reported a second time by the caller of the step that failed.
    EXPECT_TRUE(Reported("ApplySettings(settings)")) << _log;
    if (c.logged != nullptr) {
      EXPECT_NE(_log.find(std::string(c.logged) + "\n"), std::string::npos) << _log;
    }
    EXPECT_EQ(_engine->_stream, 0u) << "no soundtrack after a failed timeline";
    // Uses count because the index operator would itself insert a record for "b".
    EXPECT_EQ(_seen.count("b"), 0u) << "nothing made after the failure";
  }
}

// The unforced effect is still created and given its settings; only its Init is skipped.
TEST_F(DemoConfig, WithAForcedEntryOnlyThatEffectIsInitialised) {
  ASSERT_TRUE(InitWith(Soundtrack(), {Entry("a", 0, 1000, "fx/a.gb"), Entry("f", 3000, 4000, "fx/a.gb", true)}))
      << _log;
  EXPECT_EQ(_seen["a"].configs, 1);
  EXPECT_EQ(_seen["a"].inits, 0);
  EXPECT_EQ(_seen["f"].inits, 1);
  ASSERT_NE(_engine->_forceEffect, nullptr);
  EXPECT_EQ(_engine->_forceEffect->_instanceName, "f");
  EXPECT_TRUE(_engine->_forceFirstFrame);
}

}  // namespace
}  // namespace kelv
