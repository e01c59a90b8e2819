/*
 * Turns text for standard error into lines that a terminal shows literally, by escaping control
 * bytes. It also finds the terminal width from the device, then from COLUMNS, then falls back to
 * 80.
 */
#include "cli/terminal_text.h"

#include <cstdio>
#include <cstdlib>

#include "cli/terminal_device.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

void appendEscaped(std::string& text, unsigned char byte) {
  char escaped[5];
  // Five bytes hold the four characters of \xNN plus the nul.
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  text += escaped;
}

}  // namespace

std::string escapeControls(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    // C0 controls and DEL become \xNN; every other byte passes through, UTF-8 lead and
    // continuation bytes included.
    if (byte < 0x20 || byte == 0x7F) {
      appendEscaped(text, byte);
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      // U+0080..U+009F, the C1 controls (CSI among them).
      appendEscaped(text, next);
      // Both bytes of a C1 control are consumed and only the second is shown, so U+009B becomes
      // \x9B.
      ++i;
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text;
}

int terminalColumns() {
  constexpr int kUsualColumns = 80;
  if (const std::optional<int> columns = standardErrorColumns()) return *columns;
  if (const char* columns = std::getenv("COLUMNS")) {
    // atoi gives 0 for text that is not a number, which falls through to the default.
    const int value = std::atoi(columns);
    if (value > 0) return value;
  }
  return kUsualColumns;
}

std::string terminalLine(std::string_view gbkLine) {
  // Only a final CRLF is removed; any other line break in the line is escaped.
  if (gbkLine.ends_with("\r\n")) gbkLine.remove_suffix(2);
  return escapeControls(gbkToUtf8(std::string(gbkLine))) + "\n";
}

}  // namespace tessaly
