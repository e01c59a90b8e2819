#pragma once

#include <optional>

namespace tessaly {

// What the platform tells of the terminal behind standard error.

// Whether standard error is a terminal.
bool standardErrorIsTerminal();

// The width of the console window behind standard error, in columns;
// nothing when standard error is no terminal or does not say.
std::optional<int> standardErrorColumns();

}  // namespace tessaly
