#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// `utf8` with every control character (C0, DEL and the C1 range) written as
// "\xNN", so a title carrying escape sequences cannot steer the terminal.
std::string escapeControls(std::string_view utf8);

// The width of the terminal that standard error shows on, in columns; the
// COLUMNS variable, else 80, when it is no terminal or does not say.
int terminalColumns();

// A GBK log line ("...\r\n") as a terminal line: UTF-8, controls escaped,
// ending in "\n".
std::string terminalLine(std::string_view gbkLine);

}  // namespace tessaly
