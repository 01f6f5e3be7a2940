#pragma once
// Inside the layer: a dialog and its controls as plain state. The procedure reads and writes this
// state through messages; a runner shows it (GTK, Win32) or drives it (the script) and hears about every
// change through a DialogView, so both runners share one behaviour.

#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/dialog.hpp"
#include "platform/window/window_object.hpp"

namespace kelv::platform {

struct ComboItem {
  std::string text;
  LPARAM data = 0;
};

class DialogControl;

// Told about changes the procedure makes, so a display can follow them.
class DialogView {
 public:
  virtual ~DialogView() = default;
  virtual void ItemInserted(DialogControl& control, int index) = 0;
  virtual void ItemsCleared(DialogControl& control) = 0;
  virtual void SelectionChanged(DialogControl& control) = 0;
  virtual void CheckChanged(DialogControl& control) = 0;
  virtual void Moved(int x, int y) = 0;
};

class DialogControl final : public Window {
 public:
  DialogControl(Dialog& dialog, const ControlTemplate& control) : _dialog(dialog), _template(control) {}

  LRESULT Receive(uint32_t message, WPARAM wParam, LPARAM lParam) override;
  Rect ClientRect() const override;
  Rect WindowRect() const override;
  void Place(int, int, int, int, uint32_t) override {}
  void Show(bool) override {}

  const ControlTemplate& Template() const { return _template; }
  int Id() const { return _template.id; }
  const std::vector<ComboItem>& Items() const { return _items; }
  int Selection() const { return _selection; }
  bool Checked() const { return _checked; }

  // The user's actions, as the display or the script reports them.
  void UserSelects(int index);
  void UserClicks();

 private:
  LRESULT Insert(int index, const char* text);

  Dialog& _dialog;
  ControlTemplate _template;
  std::vector<ComboItem> _items;
  int _selection = -1;
  bool _checked = false;
};

class Dialog final : public Window {
 public:
  // Pixels per dialog unit: roomy enough for GTK's widgets.
  static constexpr int PIXELS_PER_UNIT = 2;

  Dialog(const DialogTemplate& dialogTemplate, DLGPROC procedure);

  LRESULT Receive(uint32_t message, WPARAM wParam, LPARAM lParam) override;
  Rect ClientRect() const override;
  Rect WindowRect() const override;
  void Place(int x, int y, int cx, int cy, uint32_t flags) override;
  void Show(bool) override {}

  const DialogTemplate& Template() const { return _template; }
  DialogControl* Control(int id);
  const std::vector<std::unique_ptr<DialogControl>>& Controls() const { return _controls; }
  DialogView* View() const { return _view; }
  void SetView(DialogView* view) { _view = view; }

  // The steps every runner takes: WM_INITDIALOG, then the user's actions until Ended(), then
  // Finish() sends WM_DESTROY and gives the result.
  void Start(LPARAM initParam);
  bool Ended() const { return _ended; }
  void End(INT_PTR result);
  INT_PTR Finish();

  // Keyboard and close box as a Win32 dialog treats them.
  void PressReturn();  // the default push button's command (IDOK when there is none)
  void PressEscape();  // IDCANCEL
  void PressClose();   // WM_CLOSE; left to the default, it becomes IDCANCEL
  void Command(int id, uint16_t code, HWND control);

  int X() const { return _x; }
  int Y() const { return _y; }

 private:
  const DialogTemplate& _template;
  DLGPROC _procedure;
  std::vector<std::unique_ptr<DialogControl>> _controls;
  DialogView* _view = nullptr;
  bool _ended = false;
  INT_PTR _result = 0;
  int _x = 0, _y = 0;
};

// The runner of this system's own dialogs, which DialogBoxParam uses unless told otherwise.
DialogRunner& SystemDialogRunner();

}  // namespace kelv::platform
