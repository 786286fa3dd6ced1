#pragma once
// The report stays pasteable after the crash windows close. On X the text of
// the clipboard lives in the program that copied it and goes when that ends,
// so a small child of the crash program keeps answering for it (as clipboard
// tools do) until someone copies something else, or a day has passed.
#include <string>

namespace SpattixCrash {

// Starts the keeper for `text` on the X display in DISPLAY; false when there
// is none or the child could not be started. Call once the windows are gone.
bool KeepClipboardText(const std::string& text);

} // namespace SpattixCrash
