/*
 * Drives the display mode dialog without a window and checks which mode the graphics object ends
 * up with. A test fills the adapter list, queues the user's actions on a scripted dialog and then
 * runs the dialog procedure, which reads the adapters and writes its choice into the fixture's
 * graphics object. The adapter source, the dialog runner and the graphics pointer are
 * process-wide, so the fixture installs them before a test and clears them after it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "graphics/graphics.hpp"
#include "platform/dialog/mode_dialog.hpp"
#include "platform/dialog/scripted_dialog.hpp"
#include "platform/system/clock.hpp"

namespace kelv {
namespace {

using platform::DisplayMode;
using gpu::GraphicsAdapter;
using platform::ScriptedDialog;

// The adapter source is a free function with no fixture to reach, so the list it returns lives at
// namespace scope. Nothing clears it between tests, so a test must assign it before the dialog
// runs.
std::vector<GraphicsAdapter> g_testAdapters;
std::vector<GraphicsAdapter> TestAdapters() { return g_testAdapters; }

GraphicsAdapter Adapter(const char* name, bool software, std::vector<DisplayMode> modes) {
  GraphicsAdapter a;
  a.description = name;
  a.software = software;
  // An adapter built without modes counts as one with no output.
  a.hasOutput = !modes.empty();
  a.modes = std::move(modes);
  return a;
}

// Runs the mode dialog's procedure on a scripted dialog over the given adapters.
class ModeDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    g_Graphics = &_graphics;
    Graphics::SetAdapterSource(&TestAdapters);
    platform::SetDialogRunner(&script);
  }
  // The registered pointers lead to members of this fixture, which is destroyed after each test,
  // so they must not stay registered.
  void TearDown() override {
    platform::SetDialogRunner(nullptr);
    Graphics::SetAdapterSource(nullptr);
    g_Graphics = nullptr;
  }
  // Returns 1 when a mode was accepted, 0 when the user declined and -1 when there was no adapter
  // to choose from.
  platform::INT_PTR Run() {
    return platform::DialogBoxParam(platform::MODE_DIALOG, nullptr, &Graphics::ModeDialogProc, 0);
  }
  std::vector<std::string> ModeLabels() const {
    std::vector<std::string> labels;
    for (const auto& item : script.Control(platform::IDC_MODE_LIST)->items) labels.push_back(item.text);
    return labels;
  }

  Graphics _graphics;
  ScriptedDialog script;
};

TEST_F(ModeDialogTest, ListsMergedModesByWidthAndPreselectsTheWidest) {
  g_testAdapters = {Adapter("llvmpipe", true,
                            {{1920, 1080, 59, 1}, {800, 600, 60, 1}, {2560, 1440, 60, 1}, {1920, 1080, 60, 1},
                             {1024, 768, 75, 0}})};
  script.PressReturn();
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(ModeLabels(),
            (std::vector<std::string>{"800x600 (60Hz)", "1024x768 (0Hz)", "1920x1080 (60Hz)", "2560x1440 (60Hz)"}));
  const auto& items = script.Control(platform::IDC_MODE_LIST)->items;
  // The item data packs the size into one number: 0x0A00 in the high 16 bits is 2560 and 0x05A0 in
  // the low 16 bits is 1440.
  EXPECT_EQ(items.back().data, 0x0A0005A0);
  EXPECT_EQ(script.Control(platform::IDC_MODE_LIST)->selection, 3);
  EXPECT_EQ(_graphics._width, 2560u);
  EXPECT_EQ(_graphics._height, 1440u);
  EXPECT_EQ(_graphics._modeIndex, 3);
  EXPECT_FALSE(_graphics._windowed);
  EXPECT_TRUE(_graphics._vsyncChoice);
  // The merged 1920x1080 entry keeps its first fields and takes the higher refresh rate.
  EXPECT_EQ(_graphics._adapters[0].modes[2].RefreshRate.Numerator, 60u);
}

TEST_F(ModeDialogTest, ChoosingAModeAndWindowedIsWhatTheDeviceGets) {
  g_testAdapters = {Adapter("gpu", false, {{800, 600, 60, 1}, {1280, 720, 60, 1}})};
  // The widest mode, 1280x720, would be preselected, so picking entry 0 proves that the selection
  // is used and not the default.
  script.Select(platform::IDC_MODE_LIST, 0).Click(platform::IDC_WINDOWED).PressReturn();
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(_graphics._width, 800u);
  EXPECT_EQ(_graphics._height, 600u);
  EXPECT_TRUE(_graphics._windowed);
}

TEST_F(ModeDialogTest, EscapeDeclines) {
  g_testAdapters = {Adapter("gpu", false, {{800, 600, 60, 1}})};
  script.PressEscape();
  EXPECT_EQ(Run(), 0);
}

TEST_F(ModeDialogTest, NoAdapterEndsTheDialogAsFailed) {
  g_testAdapters = {};
  // Return would accept a mode if there were one, so the -1 comes from the empty adapter list and
  // not from the script.
  script.PressReturn();
  EXPECT_EQ(Run(), -1);
}

TEST_F(ModeDialogTest, SoftwareAdapterListedFirstGoesBehindARealOne) {
  g_testAdapters = {Adapter("llvmpipe", true, {{640, 480, 60, 1}}), Adapter("real gpu", false, {{1920, 1080, 60, 1}})};
  script.PressReturn();
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(_graphics._adapters.size(), 2u);
  EXPECT_EQ(_graphics._adapters[0].description, "real gpu");
  // Only the modes of the adapter now in front are listed; the 640x480 mode of llvmpipe does not
  // appear.
  EXPECT_EQ(ModeLabels(), std::vector<std::string>{"1920x1080 (60Hz)"});
  EXPECT_EQ(_graphics._width, 1920u);
}

// A person who looks at the dialog a while before choosing: that wait is the dialog's time, which
// the start-up time leaves out.
class SlowChooser final : public platform::DialogRunner {
 public:
  explicit SlowChooser(ScriptedDialog& script) : _script(script) {}
  platform::INT_PTR Run(platform::Dialog& dialog, platform::LPARAM initParam) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return _script.Run(dialog, initParam);
  }

 private:
  ScriptedDialog& _script;
};

TEST_F(ModeDialogTest, TheTimeTheDialogWaitsIsKeptApart) {
  g_testAdapters = {Adapter("gpu", false, {{800, 600, 60, 1}})};
  SlowChooser chooser(script);
  platform::SetDialogRunner(&chooser);
  script.PressReturn();
  EXPECT_TRUE(_graphics.AskForMode());
  // A fifth of the counter frequency is 200 ms, the length of the chooser's sleep. A sleep may
  // last longer but not shorter, hence a lower bound only.
  EXPECT_GE(_graphics.ModeDialogTime(), platform::PERFORMANCE_FREQUENCY / 5);
}

TEST(MergeModes, HigherRefreshWinsAndZeroDenominatorNeverDoes) {
  // For 1920x1080 the valid 59/1 replaces the 60/0 that came first, and the later 75/0 does not
  // displace it although its numerator is larger.
  const std::vector<ModeDesc> merged = Graphics::MergeModes(
      {{1920, 1080, {60, 0}}, {1920, 1080, {59, 1}}, {800, 600, {60, 1}}, {1920, 1080, {75, 0}}});
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].Width, 800u);
  EXPECT_EQ(merged[1].RefreshRate.Numerator, 59u);
  EXPECT_EQ(merged[1].RefreshRate.Denominator, 1u);
}

}  // namespace
}  // namespace kelv
