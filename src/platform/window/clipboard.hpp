#pragma once
// The system clipboard, for text a person copies out of the program (the overlay's camera).

namespace kelv::platform {

// Puts UTF-8 text on the clipboard; false when the system refused it.
bool SetClipboardText(const char* text);

}  // namespace kelv::platform
