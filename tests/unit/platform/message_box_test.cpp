#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/window/message_box.hpp"
#include "platform/window/window.hpp"

namespace kelv::platform {
namespace {

// Takes the display variables away for the test and puts them back afterwards.
class NoDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
      const char* value = std::getenv(name);
      _saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (auto& [name, value] : _saved) {
      if (value) setenv(name, value->c_str(), 1);
    }
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> _saved;
};

// Without a display the box must not wait for anybody: the text goes to stderr and it returns.
TEST_F(NoDisplay, MessageBoxWritesToStderrAndReturns) {
  ::testing::internal::CaptureStderr();
  int result = MessageBox(nullptr, "Unable to find app root", "Error", MB_OK | MB_ICONWARNING);
  std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, int(IDOK));
  EXPECT_NE(written.find("Error: Unable to find app root"), std::string::npos);
}

// The cursor is a counter, as the program's hide-at-start and show-at-close expect.
TEST(Cursor, ShowCursorCounts) {
  EXPECT_EQ(ShowCursor(false), -1);
  EXPECT_EQ(ShowCursor(false), -2);
  EXPECT_EQ(ShowCursor(true), -1);
  EXPECT_EQ(ShowCursor(true), 0);
}

}  // namespace
}  // namespace kelv::platform
