#pragma once
// A browser's physical key names (KeyboardEvent.code: "KeyQ", "Numpad7",
// "ArrowLeft" ...) as USB HID usage ids, so the browser backend reaches the
// same virtual keys as the desktop one through VirtualKeyFromUsbUsage.
#include <string_view>

namespace Vell {

// The usage id for a key name, 0 for names the table does not know.
int UsbUsageFromBrowserCode(std::string_view code);

} // namespace Vell
