#pragma once
// Reads the X clipboard (the CLIPBOARD selection) as a program pasting text
// does, through a connection and window of the test's own.
#include <optional>
#include <string>

namespace Desktop {

// The clipboard's text; nothing when no program owns the clipboard or the
// owner gives no text within a few seconds.
std::optional<std::string> ReadClipboard(const std::string& display);

} // namespace Desktop
