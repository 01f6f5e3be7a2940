#pragma once
// Modal dialogs in the Win32 shape the mode dialog's procedure was written against: a template of
// controls with numeric ids, a dialog procedure getting WM_INITDIALOG, WM_COMMAND and WM_DESTROY,
// combo boxes and check boxes driven by their messages, EndDialog. The dialog runs on GTK 3 on
// Linux and is a real Win32 dialog on Windows; a scripted stand-in (scripted_dialog.hpp) runs the
// same procedure without a display.

#include <cstdint>
#include <vector>

#include "platform/window/messages.hpp"

namespace kelv::platform {

using INT_PTR = intptr_t;
using DLGPROC = INT_PTR (*)(HWND dialog, uint32_t message, WPARAM wParam, LPARAM lParam);

// WM_COMMAND notification codes (high word of wParam).
constexpr uint16_t BN_CLICKED = 0;
constexpr uint16_t CBN_SELCHANGE = 1;

// Combo box messages and results. Indices are 0-based; CB_ERR is -1.
constexpr uint32_t CB_ADDSTRING = 0x0143;     // lParam text; sorted boxes insert in order
constexpr uint32_t CB_GETCOUNT = 0x0146;
constexpr uint32_t CB_GETCURSEL = 0x0147;
constexpr uint32_t CB_INSERTSTRING = 0x014A;  // wParam index (-1: at the end), lParam text; never sorts
constexpr uint32_t CB_RESETCONTENT = 0x014B;
constexpr uint32_t CB_SETCURSEL = 0x014E;     // wParam index; -1 or out of range clears it
constexpr uint32_t CB_GETITEMDATA = 0x0150;
constexpr uint32_t CB_SETITEMDATA = 0x0151;   // wParam index, lParam data
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;

// Button messages.
constexpr uint32_t BM_GETCHECK = 0x00F0;
constexpr uint32_t BM_SETCHECK = 0x00F1;      // wParam BST_CHECKED or BST_UNCHECKED
constexpr uint32_t BM_CLICK = 0x00F5;         // as if the user clicked it
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;

enum class ControlKind {
  PushButton,
  DefaultPushButton,  // Return presses it
  CheckBox,           // an automatic check box: a click toggles it
  ComboBox,           // a drop-down list of items, each with a text and a data value
  GroupBox,           // a labelled frame, no input
};

// Positions and sizes are dialog units, as in a Win32 dialog resource.
struct ControlTemplate {
  ControlKind kind = ControlKind::PushButton;
  int id = -1;
  const char* text = "";
  int x = 0, y = 0, width = 0, height = 0;
  bool sorted = false;  // combo box: CB_ADDSTRING keeps the items in case-blind order
};

struct DialogTemplate {
  const char* caption = "";
  int width = 0, height = 0;
  std::vector<ControlTemplate> controls;
};

class Dialog;

// What drives a modal dialog: shows it, sends WM_INITDIALOG with initParam, feeds the user's
// actions to it until EndDialog is called, sends WM_DESTROY and returns EndDialog's result.
class DialogRunner {
 public:
  virtual ~DialogRunner() = default;
  virtual INT_PTR Run(Dialog& dialog, LPARAM initParam) = 0;
};

// Chooses the runner DialogBoxParam uses; null goes back to the system's own dialog.
void SetDialogRunner(DialogRunner* runner);

// Runs a modal dialog made from the template. Returns the value given to EndDialog, or -1 when the
// dialog could not be shown (no display). owner is ignored: the program's dialog has none.
INT_PTR DialogBoxParam(const DialogTemplate& dialogTemplate, HWND owner, DLGPROC procedure, LPARAM initParam);

// Ends the dialog with result once the procedure returns. False when dialog is not a dialog.
bool EndDialog(HWND dialog, INT_PTR result);

// The control with this id, null when there is none.
HWND GetDlgItem(HWND dialog, int id);
LRESULT SendDlgItemMessage(HWND dialog, int id, uint32_t message, WPARAM wParam, LPARAM lParam);

// A check box's state (BST_CHECKED / BST_UNCHECKED) and setting it, by id.
uint32_t IsDlgButtonChecked(HWND dialog, int id);
bool CheckDlgButton(HWND dialog, int id, uint32_t check);

}  // namespace kelv::platform
