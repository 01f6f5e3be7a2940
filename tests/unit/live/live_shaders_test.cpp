// Live shaders without a device: what a refused compile reports, and which files still bring a
// shader back after a refusal. Only refusals are reloaded here, so no program is ever replaced.
#include "live/live_shaders.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/awkward_files.hpp"
#include "common/temp_folder.hpp"
#include "core/log.hpp"

namespace kelv {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A pixel shader whose colour comes from `include`; `before` goes ahead of the #include line.
std::string Source(const std::string& include, const std::string& before = "") {
  return before + "#include \"" + include + "\"\n" +
         "float4 PsTint(float4 pos : SV_Position) : SV_Target {\n"
         "  return TINT;\n"
         "}\n";
}

constexpr const char* GOOD_INCLUDE = "static const float4 TINT = float4(1, 0, 0, 1);\n";

// The shader folder's name holds colons, as any folder's may.
class LiveShadersTest : public ::testing::Test, public LogSink {
 protected:
  void SetUp() override {
    _dir = test::TestFolder();
    _folder = _dir / "sha:1:ders";
    fs::create_directories(_folder);
  }
  void Log(const LogEntry& entry) override {
    if (std::string(entry.text).rfind("live: ", 0) == 0) _lines.push_back(entry.text);
  }

  std::string Path(const fs::path& path) const { return fs::absolute(path).lexically_normal().string(); }
  bool Load(LiveShaders& live, const std::string& stem) {
    std::vector<char> bytes;
    return live.Load(ObjectHandle(ObjectHandle::PixelShader, 0), stem, "PsTint", bytes);
  }

  fs::path _dir, _folder;
  std::vector<std::string> _lines;
};

// The first error line names the file and line before the words "error:", the file within the
// folder by its short name and any other by its whole path, colons in either notwithstanding.
TEST_F(LiveShadersTest, ARefusalNamesTheFileAndLineOfTheError) {
  const std::string outside = Path(_dir / "com:2:mon/tint.hlsli");
  struct Case {
    const char* name;
    std::string stem;
    fs::path source;
    std::string text;
    std::string starts;  // the report
  };
  const Case cases[] = {
      {"in the source, in a folder with colons", "shaders/out/a:3:b/tint", _folder / "a:3:b/tint.hlsl",
       Source("tint.hlsli", "float4 Broken() { return undefinedName; }\n"),
       "a:3:b/tint.hlsl:1: error: 'undefinedName' : unknown variable ("},
      {"in an include outside the folder", "shaders/out/tint", _folder / "tint.hlsl", Source(outside),
       outside + ":1: error: 'undefinedName' : unknown variable ("},
      {"a missing include", "shaders/out/gone", _folder / "gone.hlsl", Source("gone.hlsli"),
       "gone.hlsl:1: error: '#include' : Could not process include directive"},
  };
  Write(_folder / "a:3:b/tint.hlsli", GOOD_INCLUDE);
  Write(outside, "static const float4 TINT = undefinedName;\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.source, c.text);
    LiveShaders live(_folder.string());
    _lines.clear();
    EXPECT_FALSE(Load(live, c.stem));
    ASSERT_EQ(_lines.size(), 1u);
    EXPECT_EQ(_lines[0].rfind("live: " + c.starts, 0), 0u) << _lines[0];
  }
}

// A compile that stops before an #include does not see it; mending the included file must still
// reload the shader, so the refusal keeps the files the shader was made from.
TEST_F(LiveShadersTest, ARefusedSourceStillListensToItsIncludes) {
  const std::string source = Path(_folder / "tint.hlsl"), include = Path(_folder / "tint.hlsli");
  Write(include, GOOD_INCLUDE);
  Write(source, Source("tint.hlsli"));
  LiveShaders live(_folder.string());
  ASSERT_TRUE(Load(live, "shaders/out/tint"));
  ASSERT_TRUE(live.Uses(include));

  Write(source, Source("tint.hlsli", "float4 = ;\n"));  // a syntax error ends the compile there
  const LiveShaders::Outcome outcome = live.Reload({source});
  ASSERT_EQ(outcome.refusals.size(), 1u);
  EXPECT_EQ(outcome.refusals[0].rfind("tint.hlsl:1: error:", 0), 0u) << outcome.refusals[0];
  EXPECT_TRUE(live.Uses(source));
  EXPECT_TRUE(live.Uses(include));
}

// A source or an include replaced by what is no file, or by one too large, is refused without being
// read, with one line that names it; the old program stays, and the shader still listens to both.
TEST_F(LiveShadersTest, ASourceOrIncludeThatIsNoFileIsRefusedWithoutReadingIt) {
  const std::string source = Path(_folder / "tint.hlsl"), include = Path(_folder / "tint.hlsli");
  for (const test::AwkwardFile& awkward : test::AwkwardFiles()) {
    for (const std::string& replaced : {source, include}) {
      const std::string shortName = fs::path(replaced).filename().string();
      SCOPED_TRACE(std::string(awkward.name) + " for " + shortName);
      fs::remove_all(source);
      fs::remove_all(include);
      Write(include, GOOD_INCLUDE);
      Write(source, Source("tint.hlsli"));
      LiveShaders live(_folder.string());
      ASSERT_TRUE(Load(live, "shaders/out/tint"));

      awkward.make(replaced);
      const LiveShaders::Outcome outcome = live.Reload({replaced});
      EXPECT_TRUE(outcome.reloaded.empty());
      ASSERT_EQ(outcome.refusals.size(), 1u);
      EXPECT_EQ(outcome.refusals[0], shortName + ": " + awkward.problem);
      EXPECT_TRUE(live.Uses(source));
      EXPECT_TRUE(live.Uses(include));
    }
  }
}

}  // namespace
}  // namespace kelv
