// The release as a viewer gets it (scripts/release.sh): the Linux archive unpacked in a fresh
// Debian root with only a desktop's libraries and run there by a user who is not root, and the
// Windows zip unpacked into a folder named in other letters and run under Wine. Each plays a short
// span of every effect, frame against frame with this build's capture of the same span.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "e2e.hpp"

namespace kelv::e2e {
namespace {

namespace fs = std::filesystem;

const std::string VERSION = ORVANE_PROJECT_VERSION;
const std::string NAME = "orvane-" + VERSION;

struct Span {
  const char* effect;
  const char* options;
};
// Half a second of each effect, a little way into it.
const Span SPANS[] = {
    {"intro", "--from 3 --to 3.5"},      {"landscape", "--from 22 --to 22.5"},
    {"plexus", "--from 55 --to 55.5"},   {"tunnel", "--from 83 --to 83.5"},
    {"split", "--from 105 --to 105.5"},  {"credits", "--from 136 --to 136.5"},
};
const std::string CAPTURE = " --size 320x180 --fps 10 ";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// This build's frames of a span, the reference a release's frames are held to.
std::vector<std::string> BuildTreeFrames(const Span& span) {
  const std::string dir = FreshDirectory(std::string("build_") + span.effect);
  const RunResult run = RunInBuildDir("./orvane --capture " + Quoted(dir) + CAPTURE + span.options);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return ListFrames(dir);
}

void ExpectCloseFrames(const std::vector<std::string>& frames, const std::vector<std::string>& reference) {
  ASSERT_EQ(frames.size(), reference.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const Picture picture = LoadPicture(frames[i]), expected = LoadPicture(reference[i]);
    ASSERT_FALSE(picture.Empty()) << frames[i];
    ASSERT_EQ(picture.width, expected.width);
    ASSERT_EQ(picture.height, expected.height);
    const BlockDifference difference = CompareBlocks(picture, expected);
    EXPECT_LT(difference.mean, PICTURE_MEAN_TOLERANCE) << frames[i] << " against " << reference[i];
    EXPECT_LT(difference.worst, PICTURE_WORST_TOLERANCE) << frames[i] << " against " << reference[i];
  }
}

// What the release's program asks of a machine, read from its file: only the libraries of a
// desktop (and the two it ships), and no C library symbol newer than glibc 2.34.
TEST(LinuxReleaseProgram, NeedsOnlyADesktopsLibrariesAndGlibc234) {
  const fs::path archive = fs::path(ORVANE_RELEASE_DIR) / (NAME + "-linux-x86_64.tar.gz");
  const std::string dir = FreshDirectory("unpacked");
  const RunResult unpack = RunInBuildDir("tar -xzf " + Quoted(archive.string()) + " -C " + Quoted(dir));
  ASSERT_EQ(unpack.exitCode, 0) << unpack.output;
  const std::string program = Quoted(dir + "/" + NAME + "/orvane");

  const RunResult needed = RunInBuildDir("readelf -d " + program + " | sed -n 's/.*(NEEDED).*\\[\\(.*\\)\\]/\\1/p'");
  ASSERT_EQ(needed.exitCode, 0) << needed.output;
  const std::vector<std::string> desktop = {
      "libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2", "libgcc_s.so.1", "libepoxy.so.0", "libgbm.so.1",
      "libdrm.so.2", "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXfixes.so.3",
      "libXrandr.so.2", "libXss.so.1", "libwayland-client.so.0", "libwayland-cursor.so.0",
      "libwayland-egl.so.1", "libxkbcommon.so.0", "libasound.so.2", "libpulse.so.0", "libgtk-3.so.0",
      "libgobject-2.0.so.0", "libglib-2.0.so.0",
      "libsamplerate.so.0", "libdecor-0.so.0"};  // the last two in the release's lib/
  std::istringstream lines(needed.output);
  size_t count = 0;
  for (std::string library; std::getline(lines, library); ++count) {
    EXPECT_NE(std::find(desktop.begin(), desktop.end(), library), desktop.end()) << library << " is not a desktop's";
  }
  EXPECT_GT(count, 5u) << needed.output;

  const RunResult versions = RunInBuildDir("objdump -T " + program + " | grep -o 'GLIBC_[0-9.]*' | sort -u");
  ASSERT_EQ(versions.exitCode, 0) << versions.output;
  std::istringstream symbols(versions.output);
  for (std::string version; std::getline(symbols, version);) {
    int major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(version.c_str(), "GLIBC_%d.%d", &major, &minor), 2) << version;
    EXPECT_TRUE(major < 2 || (major == 2 && minor <= 34)) << "a symbol of " << version << " (objdump -T " << program << ")";
  }
}

// ORVANE_RELEASE_ROOT names the root (tests/release/make_root.sh), ORVANE_RELEASE_SUITE its suite.
class LinuxRelease : public testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("ORVANE_RELEASE_ROOT");
    ASSERT_TRUE(root != nullptr && *root) << "ORVANE_RELEASE_ROOT names no root";
    _root = root;
    if (!fs::exists(_root / ".orvane-root")) {
      const fs::path note = _root.string() + ".skipped";
      if (fs::exists(note)) GTEST_SKIP() << ReadText(note);
      FAIL() << "no Debian root in " << _root << " and no note of why (tests/release/make_root.sh makes it)";
    }
    // The archive unpacked afresh by the viewer, in the home folder.
    const fs::path archive = fs::path(ORVANE_RELEASE_DIR) / (NAME + "-linux-x86_64.tar.gz");
    ASSERT_TRUE(fs::is_regular_file(archive)) << archive << " is missing: scripts/release.sh makes it";
    fs::copy_file(archive, _root / "tmp" / "release.tar.gz", fs::copy_options::overwrite_existing);
    fs::permissions(_root / "tmp" / "release.tar.gz", fs::perms::owner_read | fs::perms::owner_write |
                                                          fs::perms::group_read | fs::perms::others_read);
    const RunResult unpack = InRoot("rm -rf orvane-* frames-* && tar -xzf /tmp/release.tar.gz && ls " + NAME);
    ASSERT_EQ(unpack.exitCode, 0) << unpack.output;
  }

  // A shell command line run in the root as the viewer, from the home folder.
  RunResult InRoot(const std::string& command) {
    return RunInBuildDir("bash " ORVANE_SOURCE_DIR "/tests/release/in_root.sh " + Quoted(_root.string()) + " " +
                         Quoted(command));
  }

  fs::path _root;
};

TEST_F(LinuxRelease, EveryLibraryIsFoundAndTheProgramAnswers) {
  const RunResult user = InRoot("id -u");
  ASSERT_EQ(user.exitCode, 0) << user.output;
  EXPECT_EQ(user.output, "4242\n") << "not run as the viewer";

  const RunResult libraries = InRoot("ldd " + NAME + "/orvane");
  ASSERT_EQ(libraries.exitCode, 0) << libraries.output;
  EXPECT_EQ(libraries.output.find("not found"), std::string::npos) << libraries.output;
  // The two libraries of SDL2's that a desktop may lack come from the release's folder.
  for (const char* shipped : {"libsamplerate.so.0 => /home/viewer/", "libdecor-0.so.0 => /home/viewer/"}) {
    EXPECT_NE(libraries.output.find(std::string(shipped) + NAME + "/lib/"), std::string::npos) << libraries.output;
  }
  std::cout << "ldd in the root:\n" << libraries.output;

  const RunResult version = InRoot("./" + NAME + "/orvane --version");
  EXPECT_EQ(version.exitCode, 0) << version.output;
  EXPECT_EQ(version.output.rfind("orvane " + VERSION + " (commit ", 0), 0u) << version.output;
  const RunResult help = InRoot("./" + NAME + "/orvane --help");
  EXPECT_EQ(help.exitCode, 0) << help.output;
  EXPECT_NE(help.output.find("--capture"), std::string::npos) << help.output;
}

// Started from the home folder, where no folder up holds the archive: the program finds the one
// beside it. Where the root's Mesa is the build machine's, the frames are this build's to the byte;
// with another Mesa, within the picture tests' tolerance.
TEST_F(LinuxRelease, EachEffectCapturesAsTheBuildTreeDoes) {
  const RunResult rootMesa = InRoot("dpkg-query -W libgl1-mesa-dri");  // name and version
  const RunResult buildMesa = RunInBuildDir("dpkg-query -W libgl1-mesa-dri");
  ASSERT_EQ(rootMesa.exitCode, 0) << rootMesa.output;
  const bool sameMesa = buildMesa.exitCode == 0 && rootMesa.output == buildMesa.output;
  std::cout << "in the root " << rootMesa.output << "here " << buildMesa.output << "so the frames are compared "
            << (sameMesa ? "byte for byte" : "within the picture tests' tolerance") << "\n";
  for (const Span& span : SPANS) {
    SCOPED_TRACE(span.effect);
    const std::string frames = std::string("frames-") + span.effect;
    const RunResult run = InRoot("./" + NAME + "/orvane --capture " + frames + CAPTURE + span.options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> inRoot = ListFrames((_root / "home" / "viewer" / frames).string());
    const std::vector<std::string> reference = BuildTreeFrames(span);
    ASSERT_GE(inRoot.size(), 5u) << run.output;
    if (sameMesa) {
      ExpectSameFrames(reference, inRoot, 5, std::string("the release's capture in the root"));
    } else {
      ExpectCloseFrames(inRoot, reference);
    }
  }
}

// The zip unpacked as a person on Windows might: into a folder named in other letters. Wine shows
// the Linux file system as drive Z:.
TEST(WindowsRelease, TheZipUnpackedUnderANameInOtherLettersCapturesAsTheLinuxBuild) {
  const fs::path archive = fs::path(ORVANE_RELEASE_DIR) / (NAME + "-windows-x64.zip");
  ASSERT_TRUE(fs::is_regular_file(archive)) << archive << " is missing: scripts/release.sh makes it";
  const fs::path folder = test::TestSubfolder("Demo-Ångström-Ωμέγα");
  const RunResult unzip = RunInBuildDir("unzip -q " + Quoted(archive.string()) + " -d " + Quoted(folder.string()));
  ASSERT_EQ(unzip.exitCode, 0) << unzip.output;
  const fs::path program = folder / NAME;
  ASSERT_TRUE(fs::is_regular_file(program / "orvane.exe"));
  ASSERT_TRUE(fs::is_regular_file(program / "README.txt"));
  for (const Span& span : SPANS) {
    SCOPED_TRACE(span.effect);
    const fs::path frames = folder / (std::string("Bilder-") + span.effect);
    const RunResult run = RunInBuildDir("cd " + Quoted(program.string()) + " && wine orvane.exe --capture " +
                                            Quoted("Z:" + frames.string()) + CAPTURE + span.options,
                                        Display::Shown);  // Wine draws even a hidden window through X
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectCloseFrames(ListFrames(frames.string()), BuildTreeFrames(span));
  }
}

}  // namespace
}  // namespace kelv::e2e
