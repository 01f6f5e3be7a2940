// How Graphics comes into being: the mode dialog, the device with its context, the presets and
// post-processing, then the window and the default swap chain; presentation and teardown.

#include <algorithm>
#include <cstring>

#include "core/init_sequence.hpp"
#include "core/log.hpp"
#include "graphics/debug_api.hpp"
#include "graphics/finite_check.hpp"
#include "graphics/pass_timer.hpp"
#include "graphics/fullscreen_effect.hpp"
#include "graphics/gpu_objects.hpp"
#include "graphics/graphics.hpp"
#include "graphics/graphics_context.hpp"
#include "gpu/adapters.hpp"
#include "platform/dialog/mode_dialog.hpp"
#include "platform/window/window.hpp"

namespace kelv {

namespace {

// Static rather than a member, so that it can be replaced before any Graphics exists.
Graphics::AdapterSource g_adapterSource = &gpu::EnumerateAdapters;

// Set by the command line to skip the dialog.
bool g_hasDisplayChoice = false;
// Read only while g_hasDisplayChoice is true.
DisplayChoice g_displayChoice;

// What a dialog procedure answers: whether it handled the message.
constexpr INT_PTR HANDLED = 1;
constexpr INT_PTR NOT_HANDLED = 0;

// Integer division drops the fraction: 59940/1000 gives 59, not 60. A zero denominator gives 0
// instead of dividing by zero.
uint32_t RefreshRate(const ModeDesc& mode) {
  return mode.RefreshRate.Denominator ? mode.RefreshRate.Numerator / mode.RefreshRate.Denominator : 0;
}

}  // namespace

// Null restores the platform's own list.
void Graphics::SetAdapterSource(AdapterSource source) {
  g_adapterSource = source ? source : &gpu::EnumerateAdapters;
}

// Has to run before CreateWithConfigDialog to have an effect. The choice is copied, and a later
// call replaces it.
void Graphics::SetDisplayChoice(const DisplayChoice& choice) {
  g_hasDisplayChoice = true;
  g_displayChoice = choice;
}

// Keeps the first entry of each size and raises its rate when a faster one turns up: 1920x1080 at
// 60/1 and then at 144/1 leaves one entry at 144/1. Rates are compared in whole hertz, so a tie
// keeps the earlier fraction.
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
  // Only the width is compared, so sizes of equal width and different height come out in no
  // promised order.
  std::sort(merged.begin(), merged.end(), [](const ModeDesc& a, const ModeDesc& b) { return a.Width < b.Width; });
  return merged;
}

// Fills the adapter and mode lists; false when there is no adapter to use.
bool Graphics::EnumerateAdaptersAndModes(HWND dialog) {
  // Starts afresh, so a second run of the dialog does not list adapters twice.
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
    // The text is read from the stored entry because info has just been moved from.
    SendDlgItemMessage(dialog, IDC_ADAPTER_LIST, CB_ADDSTRING, 0, LPARAM(_adapters.back().description.c_str()));
    SendDlgItemMessage(dialog, IDC_ADAPTER_LIST, CB_SETCURSEL, 0, 0);
    _adapterIndex = 0;
  }
  // A software rasteriser listed first goes to the back, so a real GPU is adapter 0.
  if (_adapters.size() > 1 && _adapters.front().software) {
    // The others keep their order: software, A, B becomes A, B, software, and _adapterIndex 0 then
    // means A.
    _adapters.push_back(std::move(_adapters.front()));
    _adapters.pop_front();
  }
  // Only the modes of the adapter used are listed, so the chosen index is always one of its own.
  const std::vector<ModeDesc>& modes = _adapters[0].modes;
  for (size_t k = 0; k < modes.size(); ++k) {
    const std::string label = FormatString("%dx%d (%dHz)", modes[k].Width, modes[k].Height, RefreshRate(modes[k]));
    // Inserting at k, rather than adding, keeps the list unsorted, so a row number is also an
    // index into modes.
    SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_INSERTSTRING, WPARAM(k), LPARAM(label.c_str()));
    // Width goes in the high 16 bits and height in the low 16, so both must stay below 65536.
    // 1920x1080 is stored as 125830200, and WM_DESTROY splits it again.
    SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_SETITEMDATA, WPARAM(k),
                       LPARAM((modes[k].Width << 16) | modes[k].Height));
  }
  const LRESULT count = SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_GETCOUNT, 0, 0);
  // Preselects the last row, which is the widest mode. With no modes this selects -1, meaning
  // nothing, and CreateDevice later takes that as declining.
  SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_SETCURSEL, WPARAM(count - 1), 0);
  CheckDlgButton(dialog, IDC_WINDOWED, BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_VSYNC, BST_CHECKED);
  return true;
}

// Works on g_Graphics, which must therefore be set before the dialog opens. EndDialog's value
// tells CreateDevice how the dialog closed, while the selections travel through the members.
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
      // Half the screen minus half the dialog: a 400 wide client area on a 1920 wide screen starts
      // at 960 - 200 = 760.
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
    // The last moment to read the controls: child windows still exist while their parent handles
    // WM_DESTROY. This runs on cancel too, so the members alone do not show that a mode was
    // accepted.
    case WM_DESTROY: {
      self->_windowed = IsDlgButtonChecked(dialog, IDC_WINDOWED) == BST_CHECKED;
      self->_vsyncChoice = IsDlgButtonChecked(dialog, IDC_VSYNC) == BST_CHECKED;
      self->_modeIndex = int32_t(SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_GETCURSEL, 0, 0));
      const LRESULT data = SendDlgItemMessage(dialog, IDC_MODE_LIST, CB_GETITEMDATA, WPARAM(self->_modeIndex), 0);
      // With no row selected there is no item data, and width and height keep their former values.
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

// ------------------------------------------------------------------------------------------------

bool Graphics::CreateWithConfigDialog(void* hinstance, WNDPROC wndProc) {
  // Assigned before anything else because the dialog procedure and the handle lookups go through
  // this global. A false return leaves the partly built object there.
  g_Graphics = new Graphics();
  bool quit = false;
  if (!g_Graphics->CreateDevice(hinstance, &quit) || quit) return false;
  const bool headless = g_hasDisplayChoice && g_displayChoice.headless;
  g_Graphics->_defaultSwapChainHandle = g_Graphics->CreateDefaultSwapChain(wndProc, headless);
  // The record is looked up before the handle is tested; an empty handle merely gives null.
  g_Graphics->_defaultSwapChain = g_Graphics->GetSwapChain(g_Graphics->_defaultSwapChainHandle);
  if (!g_Graphics->_defaultSwapChainHandle) return false;
  if (!g_Graphics->_windowed) platform::ShowCursor(false);
  return true;
}

// Declining is not a failure: it returns true with *quit set, so callers must test both.
bool Graphics::CreateDevice(void*, bool* quit) {
  EnterScope();
  *quit = false;
  if (g_hasDisplayChoice) {
    // The command line chose: no dialog.
    _adapterIndex = 0;
    _modeIndex = 0;
    _width = g_displayChoice.width;
    _height = g_displayChoice.height;
    _windowed = g_displayChoice.windowed;
    _adapters.assign(1, AdapterInfo{});
    // One made-up adapter with one 60 Hz mode keeps index 0 valid in both lists, since
    // CreateAppWindow looks up its refresh rate there.
    _adapters[0].modes.push_back({_width, _height, {60, 1}});
  } else {
    const INT_PTR result = DialogBoxParam(MODE_DIALOG, nullptr, &Graphics::ModeDialogProc, 0);
    // No mode to choose from is declining too: nothing could be configured.
    const bool chosen = result == IDOK && _modeIndex >= 0 && size_t(_adapterIndex) < _adapters.size() &&
                        size_t(_modeIndex) < _adapters[size_t(_adapterIndex)].modes.size();
    if (!chosen) {
      *quit = true;
      LeaveScope();
      return true;
    }
  }
  if (!CreateDevice()) {
    RecordFailure(__FILE__, __LINE__, "CreateDevice()");
    // CreateDevice() also returns false for a device below the minimum feature level. That is
    // recorded, but set-up goes on; only a missing device stops here.
    if (!_device) return LeaveScope();
  }
  InitDefaultDescs();
  // Needs the context that CreateDevice() has just made.
  _postProcess = new FullscreenEffect(_graphicsContext);
  INIT_SOFT(_postProcess->Init());
  return LeaveScope();
}

bool Graphics::CreateDevice() {
  FeatureLevel level = FeatureLevel(0);
  if (!gpu::CreateDevice(&_device, &level, &_immediateContext)) return false;
  _featureLevel = level;
  LOG_INFO << "Using adapter: " << _device->AdapterDescription();
  _graphicsContext = new GraphicsContext(_immediateContext);
  // Tested last, so the device and context exist even when the level is too low.
  return _featureLevel >= D3D_FEATURE_LEVEL_9_3;
}

// Both indices must be valid by now, as the refresh rate is read through them unchecked.
HWND Graphics::CreateAppWindow(WNDPROC wndProc) {
  platform::WindowDesc desc;
  desc.title = WINDOW_TITLE;
  desc.width = int(_width);
  desc.height = int(_height);
  desc.fullscreen = !_windowed;
  desc.refreshRate = int(RefreshRate(_adapters[size_t(_adapterIndex)].modes[size_t(_modeIndex)]));
  desc.procedure = wndProc;
  HWND window = platform::CreateAppWindow(desc);
  if (!window) return nullptr;
  // Make the client area exactly the chosen size.
  Rect client, outer;
  GetClientRect(window, &client);
  GetWindowRect(window, &outer);
  // Adds the shortfall of the client area to the outer size. If a window 1280 wide has a 1264 wide
  // client area, the new width is 1280 + 1280 - 1264 = 1296. The window also moves to -1, -1.
  SetWindowPos(window, nullptr, -1, -1, (outer.right - outer.left) + int(_width) - (client.right - client.left),
               (outer.bottom - outer.top) + int(_height) - (client.bottom - client.top),
               SWP_NOZORDER | SWP_NOOWNERZORDER);
  ShowWindow(window, SW_SHOW);
  return window;
}

void Graphics::Present() {
  // Does nothing until a default swap chain exists. An interval of 0 presents without waiting for
  // the vertical blank.
  if (_defaultSwapChain && _defaultSwapChain->_swapChain) _defaultSwapChain->_swapChain->Present(vsync ? 1 : 0, 0);
}

Graphics::~Graphics() {
  _finiteCheck.reset();  // the watchers hold the context, which goes with the device
  _passTimer.reset();
  delete _graphicsContext;
  delete _postProcess;
  // Swap chains are deleted one by one, and before the device they were made with.
  for (uint32_t i = 0; i < _swapChains.count; ++i) {
    if (_swapChains.entries[i]) delete _swapChains.entries[i]->_swapChain;
  }
  // The device owns every object in the tables and frees them with itself.
  delete _device;
  // The global is cleared only if it still points here, so destroying another instance does not
  // disturb the current one.
  if (g_Graphics == this) g_Graphics = nullptr;
}

}  // namespace kelv
