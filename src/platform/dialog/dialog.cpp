/*
 * Holds a modal dialog's state apart from whatever displays it. Messages sent to a control change
 * its items, selection or check mark first and then tell the view, if one is set. The user's
 * actions come in through the User and Press methods and reach the dialog procedure as WM_COMMAND.
 * DialogBoxParam hands the dialog to a runner, which calls Start, feeds it actions until it has
 * ended, and then calls Finish for the result.
 */
#include "platform/dialog/dialog.hpp"

#include <strings.h>

#include "platform/dialog/dialog_model.hpp"

namespace kelv::platform {
namespace {

DialogRunner* g_runner = nullptr;

Dialog* AsDialog(HWND window) { return IsWindow(window) ? dynamic_cast<Dialog*>(window) : nullptr; }

}  // namespace

// --- controls ---

LRESULT DialogControl::Receive(uint32_t message, WPARAM wParam, LPARAM lParam) {
  DialogView* view = _dialog.View();
  int count = int(_items.size());
  // Goes through intptr_t so that a WPARAM holding -1 comes out as -1, not as a large index.
  int index = int(intptr_t(wParam));
  switch (message) {
    case CB_ADDSTRING: {
      const char* text = reinterpret_cast<const char*>(lParam);
      if (!text) return CB_ERR;
      int at = count;
      if (_template.sorted) {  // after every item that does not sort later
        // With "A", "B", "c" in the list, "b" passes "A" and its equal "B" and lands at 2.
        at = 0;
        while (at < count && strcasecmp(_items[at].text.c_str(), text) <= 0) ++at;
      }
      return Insert(at, text);
    }
    case CB_INSERTSTRING:
      if (index == -1) index = count;
      if (index < 0 || index > count || !lParam) return CB_ERR;
      return Insert(index, reinterpret_cast<const char*>(lParam));
    case CB_GETCOUNT:
      return count;
    case CB_RESETCONTENT:
      _items.clear();
      _selection = -1;
      if (view) view->ItemsCleared(*this);
      return CB_OKAY;
    case CB_SETCURSEL:
      // A bad index still clears the selection, and CB_ERR is then the answer. The procedure gets
      // no CBN_SELCHANGE for this; only UserSelects sends that.
      _selection = index >= 0 && index < count ? index : -1;
      if (view) view->SelectionChanged(*this);
      return _selection == -1 ? CB_ERR : _selection;
    case CB_GETCURSEL:
      return _selection;
    case CB_SETITEMDATA:
      if (index < 0 || index >= count) return CB_ERR;
      _items[index].data = lParam;
      return 1;
    case CB_GETITEMDATA:
      return index >= 0 && index < count ? _items[index].data : CB_ERR;
    case BM_GETCHECK:
      return _checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      // Sends no BN_CLICKED, so the procedure can set a box without being called back.
      _checked = wParam == BST_CHECKED;
      if (view) view->CheckChanged(*this);
      return 0;
    case BM_CLICK:
      UserClicks();
      return 0;
    default:
      return 0;
  }
}

// The view is told last because it reads the new item and the selection back from the control.
// With item 1 selected, inserting at 0 or 1 makes it 2; inserting at 2 leaves it.
LRESULT DialogControl::Insert(int index, const char* text) {
  _items.insert(_items.begin() + index, ComboItem{text, 0});
  if (_selection >= index) ++_selection;  // the selection stays on its item
  if (DialogView* view = _dialog.View()) view->ItemInserted(*this, index);
  return index;
}

Rect DialogControl::ClientRect() const {
  return {0, 0, _template.width * Dialog::PIXELS_PER_UNIT, _template.height * Dialog::PIXELS_PER_UNIT};
}

Rect DialogControl::WindowRect() const {
  Rect r = _dialog.WindowRect();
  int left = r.left + _template.x * Dialog::PIXELS_PER_UNIT;
  int top = r.top + _template.y * Dialog::PIXELS_PER_UNIT;
  Rect size = ClientRect();
  return {left, top, left + size.right, top + size.bottom};
}

void DialogControl::UserSelects(int index) {
  if (_template.kind != ControlKind::ComboBox || index < 0 || index >= int(_items.size())) return;
  // Stored before the command goes out, so a CB_GETCURSEL from the procedure already sees the new
  // choice.
  _selection = index;
  _dialog.Command(_template.id, CBN_SELCHANGE, this);
}

void DialogControl::UserClicks() {
  switch (_template.kind) {
    case ControlKind::CheckBox:
      // Toggled before BN_CLICKED is sent, so the procedure reads the new state.
      _checked = !_checked;
      if (DialogView* view = _dialog.View()) view->CheckChanged(*this);
      [[fallthrough]];
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
      _dialog.Command(_template.id, BN_CLICKED, this);
      break;
    default:
      break;
  }
}

// --- the dialog ---

Dialog::Dialog(const DialogTemplate& dialogTemplate, DLGPROC procedure)
    : _template(dialogTemplate), _procedure(procedure) {
  for (const ControlTemplate& control : _template.controls)
    _controls.push_back(std::make_unique<DialogControl>(*this, control));
}

LRESULT Dialog::Receive(uint32_t message, WPARAM wParam, LPARAM lParam) {
  return _procedure ? _procedure(this, message, wParam, lParam) : 0;
}

Rect Dialog::ClientRect() const {
  return {0, 0, _template.width * PIXELS_PER_UNIT, _template.height * PIXELS_PER_UNIT};
}

Rect Dialog::WindowRect() const {
  Rect size = ClientRect();
  return {_x, _y, _x + size.right, _y + size.bottom};
}

void Dialog::Place(int x, int y, int, int, uint32_t flags) {
  if (flags & SWP_NOMOVE) return;  // the size comes from the template
  _x = x;
  _y = y;
  if (_view) _view->Moved(x, y);
}

DialogControl* Dialog::Control(int id) {
  for (auto& control : _controls) {
    if (control->Id() == id) return control.get();
  }
  return nullptr;
}

void Dialog::Start(LPARAM initParam) {
  // Simply the first control in the template, even one that takes no input.
  HWND first = _controls.empty() ? nullptr : _controls.front().get();
  Receive(WM_INITDIALOG, WPARAM(first), initParam);
}

// Only records the result: the dialog lives on until its runner sees Ended, so the procedure may
// go on using it after EndDialog.
void Dialog::End(INT_PTR result) {
  _ended = true;
  _result = result;
}

INT_PTR Dialog::Finish() {
  // Sent before the result is read, so an EndDialog made while handling it still counts.
  Receive(WM_DESTROY, 0, 0);
  return _result;
}

void Dialog::Command(int id, uint16_t code, HWND control) {
  // The id fills the low 16 bits, so a control with id -1 reports as 65535.
  Receive(WM_COMMAND, MAKEWPARAM(uint16_t(id), code), LPARAM(control));
}

void Dialog::PressReturn() {
  // Without a default button Return means IDOK, even if no control has that id; the procedure then
  // gets a null control.
  int id = int(IDOK);
  for (auto& control : _controls) {
    if (control->Template().kind == ControlKind::DefaultPushButton) id = control->Id();
  }
  Command(id, BN_CLICKED, Control(id));
}

void Dialog::PressEscape() { Command(int(IDCANCEL), BN_CLICKED, Control(int(IDCANCEL))); }

void Dialog::PressClose() {
  // Zero means the procedure left WM_CLOSE alone, and closing then counts as Cancel.
  if (Receive(WM_CLOSE, 0, 0) == 0) PressEscape();
}

// --- the calls ---

void SetDialogRunner(DialogRunner* runner) { g_runner = runner; }

INT_PTR DialogBoxParam(const DialogTemplate& dialogTemplate, HWND, DLGPROC procedure, LPARAM initParam) {
  if (!procedure) return -1;
  // Lives on the stack, so its handle and those of its controls end with this call.
  Dialog dialog(dialogTemplate, procedure);
  DialogRunner& runner = g_runner ? *g_runner : SystemDialogRunner();
  return runner.Run(dialog, initParam);
}

bool EndDialog(HWND window, INT_PTR result) {
  Dialog* dialog = AsDialog(window);
  if (!dialog) return false;
  dialog->End(result);
  return true;
}

HWND GetDlgItem(HWND window, int id) {
  Dialog* dialog = AsDialog(window);
  return dialog ? dialog->Control(id) : nullptr;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, uint32_t message, WPARAM wParam, LPARAM lParam) {
  return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

uint32_t IsDlgButtonChecked(HWND dialog, int id) {
  return uint32_t(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

bool CheckDlgButton(HWND dialog, int id, uint32_t check) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return false;
  // Set by message so that the view follows; a value other than BST_CHECKED unchecks.
  SendMessage(control, BM_SETCHECK, check, 0);
  return true;
}

}  // namespace kelv::platform
