/*
 * Drives dialog procedures through DialogBoxParam with a ScriptedDialog in the user's place:
 * actions are queued first and played once WM_INITDIALOG has filled the controls. TestDialogProc
 * ends the dialog from WM_COMMAND and copies the control states into g_choice on WM_DESTROY. The
 * tests then compare the return value, g_choice and the controls the script still holds after
 * closing. A last test checks the MODE_DIALOG template without running it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/dialog/mode_dialog.hpp"
#include "platform/dialog/scripted_dialog.hpp"

namespace kelv::platform {
namespace {

// What a small mode dialog procedure leaves behind when the dialog closes.
struct Choice {
  // A count, not a flag, so that a second WM_DESTROY in one run would show.
  int destroyed = 0;
  bool windowed = false;
  bool vsync = false;
  LRESULT modeData = 0;
  int modeIndex = -1;
  std::vector<uint32_t> commands;  // low word of every WM_COMMAND's wParam
};
// The procedure ignores its LPARAM, so its results leave through this global.
Choice g_choice;
// Makes WM_INITDIALOG end the dialog before it fills any control.
bool g_endInInit = false;

// Fills the lists the way the mode dialog does, ends on IDOK/IDCANCEL, reads the controls when
// the dialog is destroyed.
INT_PTR TestDialogProc(HWND dialog, uint32_t message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      if (g_endInInit) {
        EndDialog(dialog, -1);
        return false;
      }
      HWND adapters = GetDlgItem(dialog, IDC_ADAPTER_LIST);
      // Added out of order so that the sorting done by CB_ADDSTRING can be seen.
      for (const char* name : {"zeta GPU", "Alpha GPU", "llvmpipe"}) SendMessage(adapters, CB_ADDSTRING, 0, LPARAM(name));
      SendMessage(adapters, CB_SETCURSEL, 0, 0);
      HWND modes = GetDlgItem(dialog, IDC_MODE_LIST);
      const char* labels[] = {"800x600 (60Hz)", "1920x1080 (60Hz)", "1280x720 (60Hz)"};
      // Width goes in the high 16 bits and height in the low 16.
      const LPARAM data[] = {(800 << 16) | 600, (1920 << 16) | 1080, (1280 << 16) | 720};
      for (int k = 0; k < 3; ++k) {
        // Inserting at an explicit index keeps label and data on the same entry. CB_ADDSTRING
        // could place the label elsewhere, and k would then address another one.
        SendMessage(modes, CB_INSERTSTRING, WPARAM(k), LPARAM(labels[k]));
        SendMessage(modes, CB_SETITEMDATA, WPARAM(k), data[k]);
      }
      // Three entries give index 2, the last one.
      SendMessage(modes, CB_SETCURSEL, WPARAM(SendMessage(modes, CB_GETCOUNT, 0, 0) - 1), 0);
      CheckDlgButton(dialog, IDC_WINDOWED, uint32_t(BST_UNCHECKED));
      CheckDlgButton(dialog, IDC_VSYNC, uint32_t(BST_CHECKED));
      // SWP_NOSIZE makes the two zeros irrelevant, so only the position changes.
      SetWindowPos(dialog, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      return false;
    }
    case WM_COMMAND:
      // Recorded before the command is acted on, so the one that ends the dialog is listed too.
      // LOWORD keeps the control id and drops the notification code.
      g_choice.commands.push_back(LOWORD(wParam));
      // The second argument of EndDialog becomes the result of DialogBoxParam: 1 for accepted, 0
      // for declined.
      if (LOWORD(wParam) == IDOK) return EndDialog(dialog, 1);
      if (LOWORD(wParam) == IDCANCEL) return EndDialog(dialog, 0);
      return false;
    // Reached however the dialog ended, while the controls can still be read.
    case WM_DESTROY: {
      ++g_choice.destroyed;
      g_choice.windowed = IsDlgButtonChecked(dialog, IDC_WINDOWED) == BST_CHECKED;
      g_choice.vsync = IsDlgButtonChecked(dialog, IDC_VSYNC) == BST_CHECKED;
      g_choice.modeIndex = int(SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_GETCURSEL, 0, 0));
      // Without a selection the index is -1, which is out of range and yields CB_ERR.
      g_choice.modeData = SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_GETITEMDATA, WPARAM(g_choice.modeIndex), 0);
      return false;
    }
    default:
      return false;
  }
}

class ScriptedModeDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    g_choice = {};
    g_endInInit = false;
  }
  // The runner points to a script local to the test body, so it must not stay installed for a
  // later test.
  void TearDown() override { SetDialogRunner(nullptr); }

  // Queue the actions before calling this, as it returns only when the dialog has closed.
  INT_PTR Run(ScriptedDialog& script) {
    SetDialogRunner(&script);
    return DialogBoxParam(MODE_DIALOG, nullptr, TestDialogProc, 0);
  }
};

TEST_F(ScriptedModeDialog, AcceptingKeepsWhatTheProcedurePutInTheControls) {
  ScriptedDialog script;
  script.PressReturn();
  EXPECT_EQ(Run(script), 1);
  EXPECT_FALSE(script.LeftOpen());
  EXPECT_EQ(g_choice.destroyed, 1);
  EXPECT_EQ(g_choice.modeIndex, 2);  // the last entry, as preselected
  EXPECT_EQ(g_choice.modeData, (1280 << 16) | 720);
  EXPECT_FALSE(g_choice.windowed);
  EXPECT_TRUE(g_choice.vsync);

  // The adapter list sorts what is added to it; the mode list keeps its insertion order.
  const ControlState* adapters = script.Control(IDC_ADAPTER_LIST);
  ASSERT_NE(adapters, nullptr);
  ASSERT_EQ(adapters->items.size(), 3u);
  EXPECT_EQ(adapters->items[0].text, "Alpha GPU");
  EXPECT_EQ(adapters->items[1].text, "llvmpipe");
  EXPECT_EQ(adapters->items[2].text, "zeta GPU");
  const ControlState* modes = script.Control(IDC_MODE_LIST);
  ASSERT_NE(modes, nullptr);
  ASSERT_EQ(modes->items.size(), 3u);
  EXPECT_EQ(modes->items[1].text, "1920x1080 (60Hz)");
  // 1920 is 0x780 and 1080 is 0x438, so the packed size stayed with its label.
  EXPECT_EQ(modes->items[1].data, LPARAM(0x07800438));
  EXPECT_EQ(script.X(), 100);
  EXPECT_EQ(script.Y(), 50);
}

TEST_F(ScriptedModeDialog, UserChoicesReachTheProcedure) {
  ScriptedDialog script;
  // Clicks toggle what initialisation set: Windowed goes on and Vsync goes off. Select moves the
  // preselected index 2 to 1.
  script.Select(IDC_MODE_LIST, 1).Click(IDC_WINDOWED).Click(IDC_VSYNC).Click(int(IDOK));
  EXPECT_EQ(Run(script), 1);
  EXPECT_EQ(g_choice.modeIndex, 1);
  EXPECT_EQ(g_choice.modeData, (1920 << 16) | 1080);
  EXPECT_TRUE(g_choice.windowed);
  EXPECT_FALSE(g_choice.vsync);
  // Every action became a command: the selection change, the two check boxes, the button.
  EXPECT_EQ(g_choice.commands, (std::vector<uint32_t>{IDC_MODE_LIST, IDC_WINDOWED, IDC_VSYNC, uint32_t(IDOK)}));
}

TEST_F(ScriptedModeDialog, DecliningEndsWithZero) {
  struct Case {
    const char* name;
    void (*script)(ScriptedDialog&);
  } cases[] = {
      {"NONONO!", [](ScriptedDialog& s) { s.Click(int(IDCANCEL)); }},
      {"Escape", [](ScriptedDialog& s) { s.PressEscape(); }},
      {"close box", [](ScriptedDialog& s) { s.Close(); }},
  };
  for (const Case& c : cases) {
    // SetUp runs once per test, not per row, so the counts of the previous row are cleared here.
    g_choice = {};
    ScriptedDialog script;
    c.script(script);
    script.PressReturn();  // never reached: the dialog has ended
    EXPECT_EQ(Run(script), 0) << c.name;
    // Button, Escape and close box all reach the procedure as a single IDCANCEL.
    EXPECT_EQ(g_choice.commands, std::vector<uint32_t>{uint32_t(IDCANCEL)}) << c.name;
    EXPECT_EQ(g_choice.destroyed, 1) << c.name;
  }
}

TEST_F(ScriptedModeDialog, EndingDuringInitialisationSkipsTheUser) {
  // Must be set in the test body, because SetUp clears it.
  g_endInInit = true;
  ScriptedDialog script;
  script.PressReturn();
  EXPECT_EQ(Run(script), -1);
  EXPECT_TRUE(g_choice.commands.empty());
  EXPECT_EQ(g_choice.destroyed, 1);  // destroyed all the same
}

TEST_F(ScriptedModeDialog, ScriptThatRunsOutClosesTheDialog) {
  ScriptedDialog script;
  // A selection sends a command but ends nothing. The result is 0, as for declining, and only
  // LeftOpen() tells the two apart.
  script.Select(IDC_MODE_LIST, 0);
  EXPECT_EQ(Run(script), 0);
  EXPECT_TRUE(script.LeftOpen());
}

// Combo box rules the mode dialog leans on, through the messages alone.
INT_PTR ComboRulesProc(HWND dialog, uint32_t message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return false;
  HWND combo = GetDlgItem(dialog, IDC_MODE_LIST);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);  // nothing selected at first
  EXPECT_EQ(SendMessage(combo, CB_INSERTSTRING, 0, LPARAM("b")), 0);
  EXPECT_EQ(SendMessage(combo, CB_INSERTSTRING, WPARAM(-1), LPARAM("c")), 1);  // -1 appends
  EXPECT_EQ(SendMessage(combo, CB_INSERTSTRING, 5, LPARAM("x")), CB_ERR);      // past the end
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessage(combo, CB_ADDSTRING, 0, LPARAM("a")), 0);  // sorted: goes first
  // Inserting "a" in front moved "b" from 0 to 1, and the selected index moved with it.
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);            // the selection stays on "b"
  // Three entries make 0 to 2 the valid range, so 3 is just past it.
  EXPECT_EQ(SendMessage(combo, CB_SETITEMDATA, 3, 9), CB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 3, 0), CB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, WPARAM(-1), 0), CB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 7, 0), CB_ERR);  // out of range clears the selection
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(GetDlgItem(dialog, 4242), nullptr);
  // An unknown control answers 0, not CB_ERR, which looks the same as an empty list.
  EXPECT_EQ(SendDlgItemMessage(dialog, 4242, CB_GETCOUNT, 0, 0), 0);
  EndDialog(dialog, 5);
  return false;
}

TEST_F(ScriptedModeDialog, ComboBoxRules) {
  ScriptedDialog script;
  // Run() is tied to TestDialogProc, so the runner is installed by hand. TearDown still removes
  // it.
  SetDialogRunner(&script);
  EXPECT_EQ(DialogBoxParam(MODE_DIALOG, nullptr, ComboRulesProc, 0), 5);
  const ControlState* combo = script.Control(IDC_MODE_LIST);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->items.size(), 3u);
  EXPECT_EQ(combo->items[0].text + combo->items[1].text + combo->items[2].text, "abc");
}

TEST(ModeDialogTemplate, ControlsOfTheModeDialog) {
  EXPECT_STREQ(MODE_DIALOG.caption, "orvane");
  struct Expected {
    int id;
    ControlKind kind;
    const char* text;
  } expected[] = {
      {int(IDOK), ControlKind::DefaultPushButton, "GOGOGO!"}, {int(IDCANCEL), ControlKind::PushButton, "NONONO!"},
      {1006, ControlKind::ComboBox, ""}, {1002, ControlKind::ComboBox, ""},
      {1004, ControlKind::CheckBox, "Windowed"}, {1005, ControlKind::CheckBox, "Vsync"},
      {-1, ControlKind::GroupBox, "Graphics"},
  };
  for (const Expected& e : expected) {
    bool found = false;
    // Id, kind and text must match on one and the same control. Order is free, and additional
    // controls would not fail the test.
    for (const ControlTemplate& c : MODE_DIALOG.controls) {
      // Wrapping the text in std::string compares characters; two plain char pointers would
      // compare addresses.
      if (c.id == e.id && c.kind == e.kind && std::string(c.text) == e.text) found = true;
    }
    EXPECT_TRUE(found) << e.id;
  }
}

}  // namespace
}  // namespace kelv::platform
