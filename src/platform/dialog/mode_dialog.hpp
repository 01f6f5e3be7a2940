#pragma once
// The mode dialog's resource: the dialog that asks for the display mode before the demo starts.
// The procedure that fills and reads it belongs to the graphics code.

#include "platform/dialog/dialog.hpp"

namespace kelv::platform {

constexpr int IDD_MODE_DIALOG = 101;
constexpr int IDC_MODE_LIST = 1002;     // display modes; item data (width << 16) | height
constexpr int IDC_WINDOWED = 1004;      // "Windowed"
constexpr int IDC_VSYNC = 1005;         // "Vsync"
constexpr int IDC_ADAPTER_LIST = 1006;  // adapter names
// "GOGOGO!" is IDOK (the default button), "NONONO!" is IDCANCEL.

// Caption "orvane", 147 x 117 dialog units.
extern const DialogTemplate MODE_DIALOG;

}  // namespace kelv::platform
