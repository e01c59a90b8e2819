/*
 * Reads GBK text one whole character at a time. wholeCharacterAt decides at each offset whether a
 * character starts there. firstNonGbkByte walks by it to the first stray byte, and shownValue uses
 * it to copy a value into curly quotes, writing stray and control bytes as \xNN.
 */
#include "copy/value_text.h"

#include "text/ascii_text.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

constexpr std::size_t kShownBytes = 40;

// The length of the whole GBK character at `pos`, or 0 when the byte there
// starts none.
std::size_t wholeCharacterAt(std::string_view text, std::size_t pos) {
  if (static_cast<unsigned char>(text[pos]) < 0x80) return 1;
  // A byte from 0x80 up counts only when gbkCharLength reports a two-byte character there; any
  // other length is a stray byte.
  return gbkCharLength(text, pos) == 2 ? 2 : 0;
}

}  // namespace

std::size_t firstNonGbkByte(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = wholeCharacterAt(text, pos);
    if (length == 0) return pos;
    pos += length;
  }
  return std::string_view::npos;
}

std::string shownValue(std::string_view value) {
  static const std::string open = utf8ToGbk("“");
  static const std::string close = utf8ToGbk("”");
  std::string shown = open;
  std::size_t pos = 0;
  // The limit counts bytes of the value, not of the shown text, so an escaped byte uses one of the
  // 40 although it shows as four.
  while (pos < value.size() && pos < kShownBytes) {
    const std::size_t length = wholeCharacterAt(value, pos);
    const auto c = static_cast<unsigned char>(value[pos]);
    if (length == 0 || c < 0x20 || c == 0x7F) {
      shown += "\\x";
      appendHexText(shown, value.substr(pos, 1), HexCase::upper);
      ++pos;
    } else {
      shown.append(value.substr(pos, length));
      pos += length;
    }
  }
  shown += close;
  // The suffix appears only when bytes were left unshown, and it gives the value's full byte
  // count.
  if (pos < value.size()) {
    shown += utf8ToGbk("…（共") + std::to_string(value.size()) + utf8ToGbk("字节）");
  }
  return shown;
}

}  // namespace tessaly
