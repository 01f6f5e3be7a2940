// The modal dialog on Win32: a dialog template built in memory from the DialogTemplate and run by
// DialogBoxIndirectParamW, its controls kept in step with the dialog's state in both directions.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dialog/dialog_model.hpp"
#include "platform/system/debugger.hpp"
#include "platform/window/native_window.hpp"

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::platform {
namespace {

// The predefined window classes of a dialog template's controls.
constexpr WORD BUTTON_CLASS = 0x0080;
constexpr WORD COMBO_BOX_CLASS = 0x0085;

// A drop-down list's template height is that of the open list: never less than the closed box
// (about 12 units) and three rows of 8, so a list always opens onto something.
constexpr int MIN_COMBO_HEIGHT = 12 + 3 * 8;

// What EndDialog hands DialogBoxIndirectParamW; the dialog's own result comes from Finish().
constexpr INT_PTR ENDED = 1;

// A DLGTEMPLATE and its items, as DialogBoxIndirectParamW reads them: a run of WORDs in which
// every item starts on a DWORD boundary.
class TemplateWriter {
 public:
  void Word(WORD value) { _words.push_back(value); }
  void Dword(DWORD value) {
    Word(WORD(value & 0xFFFF));
    Word(WORD(value >> 16));
  }
  void Text(const char* text) {
    for (wchar_t c : Utf16(text)) Word(WORD(c));
    Word(0);
  }
  void Align() {
    if (_words.size() % 2) Word(0);
  }
  const std::vector<WORD>& Words() const { return _words; }

 private:
  std::vector<WORD> _words;
};

DWORD ControlStyle(const ControlTemplate& control) {
  switch (control.kind) {
    case ControlKind::PushButton:
      return BS_PUSHBUTTON | WS_TABSTOP;
    case ControlKind::DefaultPushButton:
      return BS_DEFPUSHBUTTON | WS_TABSTOP;
    case ControlKind::CheckBox:
      return BS_AUTOCHECKBOX | WS_TABSTOP;
    case ControlKind::ComboBox:
      return CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | (control.sorted ? CBS_SORT : 0);
    case ControlKind::GroupBox:
      return BS_GROUPBOX;
  }
  return 0;
}

// The template keeps the controls in their order: it is the tab order, and the group box that
// comes first lies beneath the controls it frames.
std::vector<WORD> BuildTemplate(const DialogTemplate& dialog) {
  TemplateWriter out;
  out.Dword(DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  out.Dword(0);  // extended style
  out.Word(WORD(dialog.controls.size()));
  out.Word(0);  // x and y: DS_CENTER places it until the procedure does
  out.Word(0);
  out.Word(WORD(dialog.width));
  out.Word(WORD(dialog.height));
  out.Word(0);  // no menu
  out.Word(0);  // the system's dialog class
  out.Text(dialog.caption);
  out.Word(8);
  out.Text("MS Shell Dlg");
  for (const ControlTemplate& control : dialog.controls) {
    const bool combo = control.kind == ControlKind::ComboBox;
    out.Align();
    out.Dword(WS_CHILD | WS_VISIBLE | ControlStyle(control));
    out.Dword(0);  // extended style
    out.Word(WORD(control.x));
    out.Word(WORD(control.y));
    out.Word(WORD(control.width));
    out.Word(WORD(combo ? std::max(control.height, MIN_COMBO_HEIGHT) : control.height));
    out.Word(WORD(control.id));
    out.Word(0xFFFF);  // a predefined class by its number
    out.Word(combo ? COMBO_BOX_CLASS : BUTTON_CLASS);
    out.Text(control.text);
    out.Word(0);  // no creation data
  }
  return out.Words();
}

// One run of the dialog: the view that copies the procedure's changes into the real controls, and
// the user's actions on them going back into the dialog.
class NativeDialog final : public DialogView {
 public:
  NativeDialog(Dialog& dialog, LPARAM initParam) : _dialog(dialog), _initParam(initParam) {}

  bool Started() const { return _started; }

  void Start(::HWND window) {
    _window = window;
    _started = true;
    _dialog.SetView(this);
    _dialog.Start(_initParam);
    // Item data set after an insert reaches the model only; copying every control whole once
    // WM_INITDIALOG is done makes the real controls the model's.
    for (const auto& control : _dialog.Controls()) Copy(*control);
    EndIfEnded();
  }

  void Command(int id, WORD code) {
    if (_updating) return;
    DialogControl* control = _dialog.Control(id);
    if (control && control->Template().kind == ControlKind::ComboBox) {
      if (code != CBN_SELCHANGE) return;
      control->UserSelects(int(::SendDlgItemMessageW(_window, id, CB_GETCURSEL, 0, 0)));
    } else if (code == BN_CLICKED) {
      // Return and Escape come as the default button's id (IDOK without one) and IDCANCEL; a
      // control of that id takes them as its click, as a Win32 dialog does.
      if (control) {
        control->UserClicks();
      } else if (id == IDOK) {
        _dialog.PressReturn();
      } else if (id == IDCANCEL) {
        _dialog.PressEscape();
      }
    }
    EndIfEnded();
  }

  void Close() {
    _dialog.PressClose();
    EndIfEnded();
  }

  void ItemInserted(DialogControl& control, int index) override {
    Insert(control, index);
    Send(control, CB_SETCURSEL, WPARAM(control.Selection()), 0);  // the model's stays on its item
  }
  void ItemsCleared(DialogControl& control) override { Send(control, CB_RESETCONTENT, 0, 0); }
  void SelectionChanged(DialogControl& control) override {
    Send(control, CB_SETCURSEL, WPARAM(control.Selection()), 0);
  }
  void CheckChanged(DialogControl& control) override {
    Send(control, BM_SETCHECK, control.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  // The procedure places the model's rectangle (2 pixels a dialog unit); the real dialog, sized by
  // its font, goes to the middle of that rectangle, so a centred dialog stays centred.
  void Moved(int x, int y) override {
    const Rect model = _dialog.WindowRect();
    RECT real{};
    ::GetWindowRect(_window, &real);
    x += ((model.right - model.left) - (real.right - real.left)) / 2;
    y += ((model.bottom - model.top) - (real.bottom - real.top)) / 2;
    ::SetWindowPos(_window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

 private:
  // Sent while the copy is under way, so notifications it causes are not taken for the user's.
  LRESULT Send(const DialogControl& control, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool outer = _updating;
    _updating = true;
    const LRESULT result = ::SendDlgItemMessageW(_window, control.Id(), message, wParam, lParam);
    _updating = outer;
    return result;
  }

  // CB_INSERTSTRING never sorts, so the real list keeps the model's order and indices.
  void Insert(const DialogControl& control, int index) {
    const ComboItem& item = control.Items()[size_t(index)];
    const std::wstring text = Utf16(item.text.c_str());
    Send(control, CB_INSERTSTRING, WPARAM(index), LPARAM(text.c_str()));
    Send(control, CB_SETITEMDATA, WPARAM(index), item.data);
  }

  void Copy(const DialogControl& control) {
    switch (control.Template().kind) {
      case ControlKind::ComboBox:
        Send(control, CB_RESETCONTENT, 0, 0);
        for (size_t k = 0; k < control.Items().size(); ++k) Insert(control, int(k));
        Send(control, CB_SETCURSEL, WPARAM(control.Selection()), 0);
        break;
      case ControlKind::CheckBox:
        Send(control, BM_SETCHECK, control.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
      default:
        break;
    }
  }

  void EndIfEnded() {
    if (_dialog.Ended()) ::EndDialog(_window, ENDED);
  }

  Dialog& _dialog;
  LPARAM _initParam;
  ::HWND _window = nullptr;
  bool _started = false;
  bool _updating = false;
};

INT_PTR CALLBACK NativeDialogProc(::HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    ::SetWindowLongPtrW(window, DWLP_USER, lParam);
    reinterpret_cast<NativeDialog*>(lParam)->Start(window);
    return TRUE;  // the focus goes to the first control that takes it
  }
  auto* dialog = reinterpret_cast<NativeDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
  if (!dialog) return FALSE;  // messages of the dialog's creation
  switch (message) {
    case WM_COMMAND:
      dialog->Command(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:  // the procedure decides, through EndDialog
      dialog->Close();
      return TRUE;
    default:
      return FALSE;
  }
}

class Win32Runner final : public DialogRunner {
 public:
  INT_PTR Run(Dialog& dialog, LPARAM initParam) override {
    const std::vector<WORD> words = BuildTemplate(dialog.Template());
    NativeDialog native(dialog, initParam);
    ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()),
                              nullptr, NativeDialogProc, LPARAM(&native));
    const DWORD error = ::GetLastError();
    dialog.SetView(nullptr);  // the real controls are gone
    if (!native.Started()) {
      char text[64];
      std::snprintf(text, sizeof text, "Cannot show the dialog (error %lu)\n", (unsigned long)error);
      DebugOutput(text);
      return -1;
    }
    return dialog.Finish();
  }
};

}  // namespace

DialogRunner& SystemDialogRunner() {
  static Win32Runner runner;
  return runner;
}

}  // namespace kelv::platform
