/*
 * Asks the terminal driver about standard error: isatty tells whether it is a terminal, and the
 * TIOCGWINSZ ioctl gives its width, where a width of 0 counts as unknown.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/terminal_device.h"

namespace tessaly {

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

std::optional<int> standardErrorColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return std::nullopt;
}

}  // namespace tessaly
