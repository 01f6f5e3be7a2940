/*
 * Queues the user's actions and replays them against a dialog with no display attached. The
 * chainable calls only append; Run starts the dialog, takes the actions in order, forces an end if
 * none came, then copies the controls and position for the accessors. The queue is kept, so a
 * second Run replays it.
 */
#include "platform/dialog/scripted_dialog.hpp"

#include "platform/dialog/dialog_model.hpp"

namespace kelv::platform {

ScriptedDialog& ScriptedDialog::Select(int id, int index) {
  _actions.push_back({Step::Select, id, index});
  return *this;
}

ScriptedDialog& ScriptedDialog::Click(int id) {
  _actions.push_back({Step::Click, id});
  return *this;
}

ScriptedDialog& ScriptedDialog::PressReturn() {
  _actions.push_back({Step::Return});
  return *this;
}

ScriptedDialog& ScriptedDialog::PressEscape() {
  _actions.push_back({Step::Escape});
  return *this;
}

ScriptedDialog& ScriptedDialog::Close() {
  _actions.push_back({Step::Close});
  return *this;
}

INT_PTR ScriptedDialog::Run(Dialog& dialog, LPARAM initParam) {
  _ran = true;
  _leftOpen = false;
  dialog.Start(initParam);
  for (const Action& action : _actions) {
    if (dialog.Ended()) break;
    // Return, Escape and Close carry the default id -1, and what this finds for them goes unused.
    // A Select or Click whose id is not found is skipped.
    DialogControl* control = dialog.Control(action.id);
    switch (action.step) {
      case Step::Select: if (control) control->UserSelects(action.index); break;
      case Step::Click: if (control) control->UserClicks(); break;
      case Step::Return: dialog.PressReturn(); break;
      case Step::Escape: dialog.PressEscape(); break;
      case Step::Close: dialog.PressClose(); break;
    }
  }
  if (!dialog.Ended()) {
    _leftOpen = true;
    dialog.PressClose();
    if (!dialog.Ended()) dialog.End(-1);
  }
  INT_PTR result = dialog.Finish();

  // The states are copies, readable without the dialog. Refilling the vector invalidates pointers
  // that Control gave out after an earlier run.
  _controls.clear();
  for (const auto& control : dialog.Controls()) {
    ControlState state{control->Id(), control->Template().kind, {}, control->Selection(), control->Checked()};
    for (const ComboItem& item : control->Items()) state.items.push_back({item.text, item.data});
    _controls.push_back(std::move(state));
  }
  _x = dialog.X();
  _y = dialog.Y();
  return result;
}

const ControlState* ScriptedDialog::Control(int id) const {
  for (const ControlState& state : _controls) {
    if (state.id == id) return &state;
  }
  return nullptr;
}

}  // namespace kelv::platform
