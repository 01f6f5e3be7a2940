// The demo's capture mode end to end, over a timeline of two effects registered only in the test
// program: red from 0 to 0.5 s, a green right half from 0.25 s to 1 s, captured at 20 frames a
// second. Frame 20 is the instant the second effect ends: it is retired there, so the frame is
// empty and the capture stops after it.

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using Rgb = std::array<int, 3>;

constexpr int WIDTH = 64, HEIGHT = 36;

struct Frame {
  Rgb left{}, right{};  // the centres of the two halves
};

Frame ReadFrame(const fs::path& path) {
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 3);
  Frame frame;
  if (!pixels || w != WIDTH || h != HEIGHT) {
    ADD_FAILURE() << "cannot read " << path << " at " << WIDTH << "x" << HEIGHT;
  } else {
    auto at = [&](int x, int y) {
      const unsigned char* p = pixels + (size_t(y) * size_t(w) + size_t(x)) * 3;
      return Rgb{p[0], p[1], p[2]};
    };
    frame = {at(WIDTH / 4, HEIGHT / 2), at(3 * WIDTH / 4, HEIGHT / 2)};
  }
  stbi_image_free(pixels);
  return frame;
}

TEST(CaptureTwoEffects, WritesEveryFrameOfTheTimelineAndExitsZero) {
  const fs::path dir = kelv::test::TestFolder() / "frames";
  const std::string command =
      std::string("'") + CAPTURE_PROGRAM + "' --mode 64x36 --capture '" + dir.string() + "' --fps 20 > /dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  int frames = 0;
  for (const auto& entry : fs::directory_iterator(dir)) frames += entry.path().extension() == ".png";
  EXPECT_EQ(frames, 21);  // 0 s to 1 s inclusive

  constexpr Rgb BLACK{0, 0, 0}, RED{255, 0, 0}, GREEN{0, 255, 0};
  const struct {
    int frame;
    Rgb left, right;
  } expected[] = {{0, RED, RED}, {4, RED, RED}, {5, RED, GREEN}, {9, RED, GREEN},
                  {10, BLACK, GREEN}, {19, BLACK, GREEN}, {20, BLACK, BLACK}};
  for (const auto& e : expected) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", e.frame);
    const Frame frame = ReadFrame(dir / name);
    EXPECT_EQ(frame.left, e.left) << name;
    EXPECT_EQ(frame.right, e.right) << name;
  }
}

}  // namespace
