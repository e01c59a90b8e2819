#include "text/trim.h"

#include "text/gbk_replace.h"

namespace tessaly {
namespace {

// The length of the blank (ASCII space or full-width space A1 A1) at `pos`,
// or 0 when the character there is no blank.
std::size_t blankLength(std::string_view text, std::size_t pos, std::size_t charLength) {
  if (charLength == 1) return text[pos] == ' ' ? 1 : 0;
  return text[pos] == '\xA1' && text[pos + 1] == '\xA1' ? 2 : 0;
}

}  // namespace

std::string trimText(std::string_view text) {
  // One walk from the start keeps character boundaries: the end of the last
  // character that is not a blank is where the trimmed text stops.
  std::size_t begin = text.size();
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = gbkCharLength(text, pos);
    if (blankLength(text, pos, length) == 0) {
      if (begin == text.size()) begin = pos;
      end = pos + length;
    }
    pos += length;
  }
  if (begin >= end) return {};
  return std::string(text.substr(begin, end - begin));
}

}  // namespace tessaly
