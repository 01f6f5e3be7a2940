/*
 * Runs a command line through the shell, decodes the PNG frames it leaves in a directory, and
 * measures how far pictures lie apart. Frame paths go from ListFrames to LoadPicture. Its pixels
 * are then compared exactly, as whole-picture means, or as block means against a stored reference.
 * Failures come back as values (exit code -1, an empty Picture, a difference of 255) that the
 * gtest expectations turn into test failures.
 */
#include "e2e.hpp"

#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <sys/wait.h>

#include "common/temp_folder.hpp"

namespace kelv::e2e {

namespace fs = std::filesystem;

RunResult RunInBuildDir(const std::string& commandLine, Display display) {
  RunResult result;
  const std::string hide = display == Display::Hidden ? "unset DISPLAY WAYLAND_DISPLAY; " : "";
  // The && keeps the command from running elsewhere when cd fails; the shell's failing exit code
  // is then reported. Stderr joins the pipe, so one string holds both streams.
  const std::string full = hide + "cd '" ORVANE_BUILD_DIR "' && " + commandLine + " 2>&1";
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> chunk;
  size_t n;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.output.append(chunk.data(), n);
  // The loop above reads to end of file first, so the child cannot block on a full pipe. An end
  // other than a normal exit gives -1.
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string FreshDirectory(const std::string& name) {
  return test::TestSubfolder(name).string();
}

Picture LoadPicture(const std::string& path) {
  Picture picture;
  int channels = 0;
  // Asking for 4 channels makes every picture RGBA, whatever the file stores, so the loops below
  // can step by 4.
  stbi_uc* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
  if (!data) return {};
  picture.rgba.assign(data, data + size_t(picture.width) * size_t(picture.height) * 4);
  stbi_image_free(data);
  return picture;
}

std::vector<std::string> ListFrames(const std::string& directory) {
  std::vector<std::string> frames;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("frame_") && name.ends_with(".png")) frames.push_back(entry.path().string());
  }
  // Directory order is unspecified. Sorting is by text, so it matches frame order only while the
  // numbers have equal width.
  std::sort(frames.begin(), frames.end());
  return frames;
}

void ExpectSameFrames(const std::vector<std::string>& first, const std::vector<std::string>& second,
                      size_t atLeast, const std::string& secondName) {
  ASSERT_GE(first.size(), atLeast);
  ASSERT_EQ(first.size(), second.size()) << secondName;
  for (size_t i = 0; i < first.size(); ++i) {
    const Picture a = LoadPicture(first[i]);
    ASSERT_FALSE(a.Empty()) << first[i];
    // Compares decoded pixels, not file bytes. A second frame that fails to load is empty and so
    // counts as different.
    EXPECT_TRUE(a.rgba == LoadPicture(second[i]).rgba) << "frame " << i << " differs in " << secondName;
  }
}

double MeanBrightness(const Picture& p) {
  if (p.Empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < p.rgba.size(); i += 4) sum += p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2];
  // Three of every four bytes were summed, alpha being skipped: 640x360 has 921600 bytes and
  // 691200 samples.
  return sum / (double(p.rgba.size()) / 4 * 3);
}

double MeanDifference(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.Empty()) return 255;
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c) sum += std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c]));
  return sum / (double(a.rgba.size()) / 4 * 3);
}

namespace {

constexpr int BLOCK_COLUMNS = 32;
constexpr int BLOCK_ROWS = 18;

// Mean RGB of each block, row by row.
std::vector<double> Blocks(const Picture& p) {
  std::vector<double> blocks(BLOCK_COLUMNS * BLOCK_ROWS * 3, 0.0);
  std::vector<int> counts(BLOCK_COLUMNS * BLOCK_ROWS, 0);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      // Integer scaling maps a pixel to its block: at 640x360, pixel (639, 359) gives row 17,
      // column 31, block 575, the last one.
      const int b = (y * BLOCK_ROWS / p.height) * BLOCK_COLUMNS + (x * BLOCK_COLUMNS / p.width);
      const uint8_t* px = &p.rgba[(size_t(y) * p.width + x) * 4];
      for (int c = 0; c < 3; ++c) blocks[b * 3 + c] += px[c];
      ++counts[b];
    }
  }
  // A picture smaller than the grid leaves some blocks without pixels; dividing by 1 keeps them at
  // 0 instead of NaN.
  for (int b = 0; b < BLOCK_COLUMNS * BLOCK_ROWS; ++b)
    for (int c = 0; c < 3; ++c) blocks[b * 3 + c] /= std::max(1, counts[b]);
  return blocks;
}

}  // namespace

BlockDifference CompareBlocks(const Picture& a, const Picture& b) {
  // The default result is 255 for both values, so unequal sizes or an empty picture fail the
  // tolerances.
  if (a.width != b.width || a.height != b.height || a.Empty()) return {};
  const std::vector<double> ba = Blocks(a), bb = Blocks(b);
  BlockDifference difference{0, 0};
  for (size_t i = 0; i < ba.size(); i += 3) {
    const double block =
        (std::abs(ba[i] - bb[i]) + std::abs(ba[i + 1] - bb[i + 1]) + std::abs(ba[i + 2] - bb[i + 2])) / 3;
    difference.mean += block;
    difference.worst = std::max(difference.worst, block);
  }
  // Averages over the 576 blocks. One block off by 40 adds only about 0.07 here, which is why the
  // worst block is kept too.
  difference.mean /= double(ba.size() / 3);
  return difference;
}

bool CompareWithGolden(const Picture& frame, const std::string& name, BlockDifference& difference) {
  const std::string path = std::string(ORVANE_GOLDEN_DIR) + "/" + name + ".png";
  const char* update = std::getenv("ORVANE_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    fs::create_directories(ORVANE_GOLDEN_DIR);
    stbi_write_png(path.c_str(), frame.width, frame.height, 4, frame.rgba.data(), frame.width * 4);
    difference = {0, 0};
    return true;
  }
  const Picture golden = LoadPicture(path);
  // `difference` is left untouched here, so the caller's initial value stands.
  if (golden.Empty()) return false;
  difference = CompareBlocks(frame, golden);
  return true;
}

void ExpectMomentsMatchReferences(const std::vector<std::string>& frames, const size_t (&chosen)[3],
                                  const std::string& effect, double minBrightness) {
  Picture pictures[3];
  for (int i = 0; i < 3; ++i) {
    // A failed ASSERT returns from this function only, skipping the remaining moments; the calling
    // test goes on.
    ASSERT_LT(chosen[i], frames.size()) << effect;
    pictures[i] = LoadPicture(frames[chosen[i]]);
    ASSERT_FALSE(pictures[i].Empty()) << frames[chosen[i]];
    EXPECT_EQ(pictures[i].width, 640);
    EXPECT_EQ(pictures[i].height, 360);
    EXPECT_GT(MeanBrightness(pictures[i]), minBrightness) << frames[chosen[i]];
    const std::string reference = effect + "_" + std::to_string(i + 1);
    // Starts at 255, so a missing reference also fails both tolerance checks.
    BlockDifference difference;
    EXPECT_TRUE(CompareWithGolden(pictures[i], reference, difference)) << "missing reference " << reference;
    EXPECT_LT(difference.mean, PICTURE_MEAN_TOLERANCE) << frames[chosen[i]] << " against " << reference;
    EXPECT_LT(difference.worst, PICTURE_WORST_TOLERANCE) << frames[chosen[i]] << " against " << reference;
  }
  // These run even when references are being rewritten, so near-identical moments still fail then.
  EXPECT_GT(MeanDifference(pictures[0], pictures[1]), 1.0);
  EXPECT_GT(MeanDifference(pictures[1], pictures[2]), 1.0);
  EXPECT_GT(MeanDifference(pictures[0], pictures[2]), 1.0);
}

}  // namespace kelv::e2e
