// The modal dialog on GTK 3: one window with the template's controls placed as the dialog units
// say, kept in step with the dialog's state in both directions.

#include <gtk/gtk.h>

#include <unordered_map>

#include "platform/dialog/dialog_model.hpp"
#include "platform/system/debugger.hpp"

namespace kelv::platform {
namespace {

constexpr int PX = Dialog::PIXELS_PER_UNIT;

// Set while the view copies the procedure's changes into GTK, so GTK's signals about them are not
// mistaken for the user's actions.
bool g_updating = false;

struct Updating {
  Updating() { g_updating = true; }
  ~Updating() { g_updating = false; }
};

class GtkView final : public DialogView {
 public:
  GtkWidget* _window = nullptr;
  std::unordered_map<const DialogControl*, GtkWidget*> _widgets;

  void ItemInserted(DialogControl& control, int index) override {
    if (GtkWidget* combo = Widget(control)) {
      Updating updating;
      gtk_combo_box_text_insert_text(GTK_COMBO_BOX_TEXT(combo), index, control.Items()[index].text.c_str());
      gtk_combo_box_set_active(GTK_COMBO_BOX(combo), control.Selection());
    }
  }
  void ItemsCleared(DialogControl& control) override {
    if (GtkWidget* combo = Widget(control)) {
      Updating updating;
      gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(combo));
    }
  }
  void SelectionChanged(DialogControl& control) override {
    if (GtkWidget* combo = Widget(control)) {
      Updating updating;
      gtk_combo_box_set_active(GTK_COMBO_BOX(combo), control.Selection());
    }
  }
  void CheckChanged(DialogControl& control) override {
    if (GtkWidget* check = Widget(control)) {
      Updating updating;
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), control.Checked());
    }
  }
  void Moved(int x, int y) override { gtk_window_move(GTK_WINDOW(_window), x, y); }

 private:
  GtkWidget* Widget(const DialogControl& control) {
    auto it = _widgets.find(&control);
    return it == _widgets.end() ? nullptr : it->second;
  }
};

void OnComboChanged(GtkComboBox* combo, gpointer data) {
  int index = gtk_combo_box_get_active(combo);
  if (!g_updating && index >= 0) static_cast<DialogControl*>(data)->UserSelects(index);
}

void OnToggled(GtkToggleButton*, gpointer data) {
  if (!g_updating) static_cast<DialogControl*>(data)->UserClicks();
}

void OnClicked(GtkButton*, gpointer data) { static_cast<DialogControl*>(data)->UserClicks(); }

// Return and Escape act for the whole dialog, whichever control has the focus, as in a Win32
// dialog (a focused GTK combo box would otherwise take Return for itself).
gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* dialog = static_cast<Dialog*>(data);
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      dialog->PressReturn();
      return TRUE;
    case GDK_KEY_Escape:
      dialog->PressEscape();
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<Dialog*>(data)->PressClose();
  return TRUE;  // the procedure decides, through EndDialog
}

GtkWidget* MakeWidget(DialogControl& control) {
  const ControlTemplate& t = control.Template();
  GtkWidget* widget = nullptr;
  switch (t.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
      widget = gtk_button_new_with_label(t.text);
      gtk_widget_set_size_request(widget, t.width * PX, t.height * PX);
      g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), &control);
      break;
    case ControlKind::CheckBox:
      widget = gtk_check_button_new_with_label(t.text);
      gtk_widget_set_size_request(widget, t.width * PX, -1);
      g_signal_connect(widget, "toggled", G_CALLBACK(OnToggled), &control);
      break;
    case ControlKind::ComboBox: {
      // The template's height is that of the open list; the closed box takes GTK's own.
      widget = gtk_combo_box_text_new();
      gtk_widget_set_size_request(widget, t.width * PX, -1);
      GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(widget));
      for (GList* cell = cells; cell; cell = cell->next)  // long adapter names must not widen the box
        g_object_set(cell->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
      g_list_free(cells);
      g_signal_connect(widget, "changed", G_CALLBACK(OnComboChanged), &control);
      break;
    }
    case ControlKind::GroupBox:
      widget = gtk_frame_new(t.text);
      gtk_widget_set_size_request(widget, t.width * PX, t.height * PX);
      break;
  }
  return widget;
}

class GtkRunner final : public DialogRunner {
 public:
  INT_PTR Run(Dialog& dialog, LPARAM initParam) override {
    if (!gtk_init_check(nullptr, nullptr)) {
      DebugOutput("No display for the dialog\n");
      return -1;
    }
    const DialogTemplate& t = dialog.Template();
    GtkView view;
    view._window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(view._window);
    gtk_window_set_title(window, t.caption);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, t.width * PX, t.height * PX);
    gtk_container_add(GTK_CONTAINER(window), fixed);

    GtkWidget* defaultButton = nullptr;
    for (const auto& control : dialog.Controls()) {  // in template order: the group box lies below
      GtkWidget* widget = MakeWidget(*control);
      const ControlTemplate& ct = control->Template();
      gtk_fixed_put(GTK_FIXED(fixed), widget, ct.x * PX, ct.y * PX);
      view._widgets[control.get()] = widget;
      if (ct.kind == ControlKind::DefaultPushButton) defaultButton = widget;
    }
    if (defaultButton) {
      gtk_widget_set_can_default(defaultButton, TRUE);
      gtk_window_set_default(window, defaultButton);
    }
    g_signal_connect(view._window, "key-press-event", G_CALLBACK(OnKeyPress), &dialog);
    g_signal_connect(view._window, "delete-event", G_CALLBACK(OnDelete), &dialog);

    dialog.SetView(&view);
    dialog.Start(initParam);
    if (!dialog.Ended()) {
      gtk_widget_show_all(view._window);
      gtk_window_present(window);
      while (!dialog.Ended()) gtk_main_iteration();
    }
    INT_PTR result = dialog.Finish();
    dialog.SetView(nullptr);
    gtk_widget_destroy(view._window);
    while (gtk_events_pending()) gtk_main_iteration();
    return result;
  }
};

}  // namespace

DialogRunner& SystemDialogRunner() {
  static GtkRunner runner;
  return runner;
}

}  // namespace kelv::platform
