#include "platform/dialog/mode_dialog.hpp"

namespace kelv::platform {

const DialogTemplate MODE_DIALOG{
    "orvane",
    147,
    117,
    {
        // The group box comes first so that it is drawn beneath the controls it frames.
        {ControlKind::GroupBox, -1, "Graphics", 6, 6, 132, 84},
        {ControlKind::DefaultPushButton, int(IDOK), "GOGOGO!", 36, 96, 50, 14},
        {ControlKind::PushButton, int(IDCANCEL), "NONONO!", 88, 96, 50, 14},
        {ControlKind::ComboBox, IDC_ADAPTER_LIST, "", 18, 24, 108, 37, true},
        {ControlKind::ComboBox, IDC_MODE_LIST, "", 18, 42, 108, 141, true},
        {ControlKind::CheckBox, IDC_WINDOWED, "Windowed", 18, 60, 50, 10},
        {ControlKind::CheckBox, IDC_VSYNC, "Vsync", 18, 72, 50, 10},
    },
};

}  // namespace kelv::platform
