// The mode dialog's side of start-up: the adapters and display modes it offers, its procedure, and
// the display a command line chooses instead of it.

#include <algorithm>
#include <cstring>

#include "core/log.hpp"
#include "gpu/adapters.hpp"
#include "graphics/graphics.hpp"
#include "platform/dialog/mode_dialog.hpp"
#include "platform/system/clock.hpp"
#include "platform/window/display.hpp"
#include "platform/window/window.hpp"

namespace kelv {

namespace {

Graphics::AdapterSource g_adapterSource = &gpu::EnumerateAdapters;

// Set by the command line to skip the dialog.
bool g_hasDisplayChoice = false;
DisplayChoice g_displayChoice;

// What a dialog procedure answers: whether it handled the message.
constexpr INT_PTR HANDLED = 1;
constexpr INT_PTR NOT_HANDLED = 0;

}  // namespace

uint32_t RefreshRate(const ModeDesc& mode) {
  return mode.RefreshRate.Denominator ? mode.RefreshRate.Numerator / mode.RefreshRate.Denominator : 0;
}

const DisplayChoice* Graphics::CommandLineDisplay() {
  return g_hasDisplayChoice ? &g_displayChoice : nullptr;
}

void Graphics::SetAdapterSource(AdapterSource source) {
  g_adapterSource = source ? source : &gpu::EnumerateAdapters;
}

void Graphics::SetDisplayChoice(const DisplayChoice& choice) {
  g_hasDisplayChoice = true;
  g_displayChoice = choice;
}

std::vector<ModeDesc> Graphics::MergeModes(const std::vector<ModeDesc>& listed) {
  std::vector<ModeDesc> merged;
  for (const ModeDesc& mode : listed) {
    auto same = std::find_if(merged.begin(), merged.end(), [&](const ModeDesc& m) {
      return m.Width == mode.Width && m.Height == mode.Height;
    });
    if (same == merged.end()) {
      merged.push_back(mode);
    } else if (RefreshRate(mode) > RefreshRate(*same)) {
      same->RefreshRate = mode.RefreshRate;
    }
  }
  std::sort(merged.begin(), merged.end(), [](const ModeDesc& a, const ModeDesc& b) { return a.Width < b.Width; });
  return merged;
}

// Fills the adapter and mode lists; false when there is no adapter to use.
bool Graphics::EnumerateAdaptersAndModes(HWND dialog) {
  _adapters.clear();
  std::vector<gpu::GraphicsAdapter> found = g_adapterSource();
  if (found.empty()) return false;
  for (const gpu::GraphicsAdapter& adapter : found) {
    AdapterInfo info;
    info.description = adapter.description;
    info.software = adapter.software;
    std::vector<ModeDesc> listed;
    for (const platform::DisplayMode& m : adapter.modes) {
      listed.push_back({m.width, m.height, {m.refreshNumerator, m.refreshDenominator}});
    }
    info.modes = MergeModes(listed);
    _adapters.push_back(std::move(info));
    SendDlgItemMessage(dialog, IDC_ADAPTER_LIST, CB_ADDSTRING, 0, LPARAM(_adapters.back().description.c_str()));
    SendDlgItemMessage(dialog, IDC_ADAPTER_LIST, CB_SETCURSEL, 0, 0);
    _adapterIndex = 0;
  }
  // A software rasteriser listed first goes to the back, so a real GPU is adapter 0.
  if (_adapters.size() > 1 && _adapters.front().software) {
    _adapters.push_back(std::move(_adapters.front()));
    _adapters.pop_front();
  }
  // Only the modes of the adapter used are listed, so the chosen index is always one of its own.
  const std::vector<ModeDesc>& modes = _adapters[0].modes;
  for (size_t k = 0; k < modes.size(); ++k) {
    const std::string label = FormatString("%dx%d (%dHz)", modes[k].Width, modes[k].Height, RefreshRate(modes[k]));
    SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_INSERTSTRING, WPARAM(k), LPARAM(label.c_str()));
    SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_SETITEMDATA, WPARAM(k),
                       LPARAM((modes[k].Width << 16) | modes[k].Height));
  }
  const LRESULT count = SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_GETCOUNT, 0, 0);
  SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_SETCURSEL, WPARAM(count - 1), 0);
  CheckDlgButton(dialog, IDC_WINDOWED, BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_VSYNC, BST_CHECKED);
  return true;
}

bool Graphics::AskForMode() {
  const int64_t shown = platform::PerformanceCounter();
  const INT_PTR result = DialogBoxParam(MODE_DIALOG, nullptr, &Graphics::ModeDialogProc, 0);
  _modeDialogTime = platform::PerformanceCounter() - shown;
  // No mode to choose from is declining too: nothing could be configured.
  return result == IDOK && _modeIndex >= 0 && size_t(_adapterIndex) < _adapters.size() &&
         size_t(_modeIndex) < _adapters[size_t(_adapterIndex)].modes.size();
}

INT_PTR Graphics::ModeDialogProc(HWND dialog, uint32_t message, WPARAM wParam, LPARAM) {
  Graphics* self = g_Graphics;
  switch (message) {
    case WM_INITDIALOG: {
      if (!self->EnumerateAdaptersAndModes(dialog)) {
        EndDialog(dialog, -1);
        return NOT_HANDLED;
      }
      Rect client;
      GetClientRect(dialog, &client);
      const int left = GetSystemMetrics(SM_CXSCREEN) / 2 - (client.right - client.left) / 2;
      const int top = GetSystemMetrics(SM_CYSCREEN) / 2 - (client.bottom - client.top) / 2;
      SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      return NOT_HANDLED;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        EndDialog(dialog, 1);
        return HANDLED;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return HANDLED;
      }
      return NOT_HANDLED;
    case WM_DESTROY: {
      self->_windowed = IsDlgButtonChecked(dialog, IDC_WINDOWED) == BST_CHECKED;
      self->_vsyncChoice = IsDlgButtonChecked(dialog, IDC_VSYNC) == BST_CHECKED;
      self->_modeIndex = int32_t(SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_GETCURSEL, 0, 0));
      const LRESULT data = SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_GETITEMDATA, WPARAM(self->_modeIndex), 0);
      if (data != CB_ERR) {
        self->_width = uint32_t(data) >> 16;
        self->_height = uint32_t(data) & 0xFFFF;
      }
      return NOT_HANDLED;
    }
    default:
      return NOT_HANDLED;
  }
}

}  // namespace kelv
