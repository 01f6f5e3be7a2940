#pragma once
// A dialog runner without a display: runs the dialog procedure against a script of the user's
// actions and keeps what the procedure left in the controls, so tests can drive the mode dialog.
//
//   ScriptedDialog script;
//   script.Select(1002, 0).Click(1004).PressReturn();
//   SetDialogRunner(&script);
//   INT_PTR result = DialogBoxParam(MODE_DIALOG, nullptr, ModeDialogProc, 0);
//   SetDialogRunner(nullptr);
//   script.Control(1002)->items ...

#include <string>
#include <vector>

#include "platform/dialog/dialog.hpp"

namespace kelv::platform {

struct ControlState {
  struct Item {
    std::string text;
    LPARAM data = 0;
  };
  int id = -1;
  ControlKind kind = ControlKind::PushButton;
  std::vector<Item> items;
  int selection = -1;
  bool checked = false;
};

class ScriptedDialog final : public DialogRunner {
 public:
  // The user's actions, taken in order after WM_INITDIALOG until the dialog ends.
  ScriptedDialog& Select(int id, int index);  // picks a combo box item (CBN_SELCHANGE)
  ScriptedDialog& Click(int id);              // a button or check box (BN_CLICKED)
  ScriptedDialog& PressReturn();              // the default button
  ScriptedDialog& PressEscape();              // IDCANCEL
  ScriptedDialog& Close();                    // the window's close box

  // Runs the script. A dialog still open when the script runs out is closed as the user would
  // close it; one that ignores even that ends with -1, so a test never hangs.
  INT_PTR Run(Dialog& dialog, LPARAM initParam) override;

  // What the last run left behind, read after WM_DESTROY.
  bool Ran() const { return _ran; }
  bool LeftOpen() const { return _leftOpen; }  // the script ran out before the dialog ended
  const ControlState* Control(int id) const;
  int X() const { return _x; }  // where the procedure placed the dialog
  int Y() const { return _y; }

 private:
  enum class Step { Select, Click, Return, Escape, Close };
  struct Action {
    Step step;
    int id = -1;
    int index = -1;
  };

  std::vector<Action> _actions;
  std::vector<ControlState> _controls;
  bool _ran = false;
  bool _leftOpen = false;
  int _x = 0, _y = 0;
};

}  // namespace kelv::platform
