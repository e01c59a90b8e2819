/*
 * Asks the Windows console about standard error (descriptor 2): _isatty tells whether it is a
 * terminal, and the visible window's left and right edges give its width in columns.
 */
#include <io.h>
#include <windows.h>

#include "cli/terminal_device.h"

namespace tessaly {

bool standardErrorIsTerminal() { return _isatty(2) != 0; }

std::optional<int> standardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
    return info.srWindow.Right - info.srWindow.Left + 1;
  }
  return std::nullopt;
}

}  // namespace tessaly
