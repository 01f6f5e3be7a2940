/*
 * Opens the mode dialog through GTK, feeds it a key press from a timer and checks the value the
 * dialog returns. RunWithKey stores the key and blocks in DialogBoxParam; on WM_INITDIALOG
 * GtkTestProc fills the controls and starts the timer, and PressKey then sends the key into GTK.
 * The callbacks and the tests share their state through globals, so the key and the try count must
 * be set before the dialog opens.
 */
#include <gtest/gtest.h>

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <cstring>

#include "platform/dialog/mode_dialog.hpp"

namespace kelv::platform {
namespace {

// The key the test presses, and how many tries it gets before it gives up on the dialog.
guint g_keyval = 0;
int g_tries = 0;
// A timer firing every 100 ms uses these up in about five seconds.
constexpr int MAX_TRIES = 50;
HWND g_dialog = nullptr;
// This and the mode count are taken in WM_DESTROY and read by the test after the dialog has
// returned.
bool g_windowedSeen = false;
int g_modeCount = 0;

GtkWindow* FindDialogWindow() {
  GtkWindow* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    const char* title = gtk_window_get_title(GTK_WINDOW(w->data));
    // A title can be null, and a hidden window with the right title does not count.
    if (title && std::strcmp(title, "orvane") == 0 && gtk_widget_get_visible(GTK_WIDGET(w->data)))
      found = GTK_WINDOW(w->data);
  }
  // This frees the list alone; the windows in it still belong to GTK.
  g_list_free(windows);
  return found;
}

// Delivers a key press to the dialog's window as GDK delivers one from the keyboard; tries again
// until the dialog is up and has taken it, and ends the dialog with -2 if it never does.
gboolean PressKey(gpointer) {
  if (++g_tries > MAX_TRIES) {
    EndDialog(g_dialog, -2);
    return G_SOURCE_REMOVE;
  }
  GtkWindow* window = FindDialogWindow();
  GdkWindow* gdkWindow = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
  // Before the window is realised there is no GdkWindow to address, so the timer just runs again.
  if (!gdkWindow) return G_SOURCE_CONTINUE;
  GdkDisplay* display = gdk_window_get_display(gdkWindow);
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  // The event needs its own reference, since gdk_event_free releases the window it holds.
  event->key.window = GDK_WINDOW(g_object_ref(gdkWindow));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = g_keyval;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), g_keyval, &keys, &count) && count > 0)
    event->key.hardware_keycode = guint16(keys[0].keycode);
  g_free(keys);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_main_do_event(event);
  gdk_event_free(event);
  return G_SOURCE_CONTINUE;
}

INT_PTR GtkTestProc(HWND dialog, uint32_t message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      g_dialog = dialog;
      SendDlgItemMessage(dialog, IDC_ADAPTER_LIST, CB_ADDSTRING, 0, LPARAM("llvmpipe (LLVM 15.0.6, 256 bits)"));
      SendDlgItemMessage(dialog, IDC_ADAPTER_LIST, CB_SETCURSEL, 0, 0);
      SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_INSERTSTRING, 0, LPARAM("640x480 (60Hz)"));
      // The item data packs width into the high 16 bits and height into the low 16.
      SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_SETITEMDATA, 0, (640 << 16) | 480);
      SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_SETCURSEL, 0, 0);
      CheckDlgButton(dialog, IDC_WINDOWED, uint32_t(BST_CHECKED));
      g_timeout_add(100, PressKey, nullptr);
      return false;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) EndDialog(dialog, 1);
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 0);
      return true;
    case WM_DESTROY:
      // The controls can still be queried at this point, before the dialog is gone.
      g_windowedSeen = IsDlgButtonChecked(dialog, IDC_WINDOWED) == BST_CHECKED;
      g_modeCount = int(SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_GETCOUNT, 0, 0));
      return false;
    default:
      return false;
  }
}

// The result is 1 for OK, 0 for cancel and -2 if the tries ran out, so a lost key cannot pass for
// either answer.
INT_PTR RunWithKey(guint keyval) {
  g_keyval = keyval;
  g_tries = 0;
  SetDialogRunner(nullptr);
  return DialogBoxParam(MODE_DIALOG, nullptr, GtkTestProc, 0);
}

TEST(GtkModeDialog, ReturnPressesTheDefaultButton) {
  EXPECT_EQ(RunWithKey(GDK_KEY_Return), 1);
  EXPECT_TRUE(g_windowedSeen);
  EXPECT_EQ(g_modeCount, 1);
}

TEST(GtkModeDialog, EscapeDeclines) {
  EXPECT_EQ(RunWithKey(GDK_KEY_Escape), 0);
}

}  // namespace
}  // namespace kelv::platform
