#include "text/gbk_replace.h"

namespace tessaly {

namespace {

// True when `from` stands at `pos` and ends on a character boundary of the
// text, so the match does not take the lead byte of a character without its
// trail byte.
bool matchesWholeCharacters(std::string_view text, std::size_t pos, std::string_view from) {
  if (text.substr(pos, from.size()) != from) return false;
  const std::size_t end = pos + from.size();
  std::size_t at = pos;
  while (at < end) at += gbkCharLength(text, at);
  return at == end;
}

}  // namespace

std::string replaceGbk(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (matchesWholeCharacters(text, pos, from)) {
      result += to;
      pos += from.size();
    } else {
      const std::size_t length = gbkCharLength(text, pos);
      result += text.substr(pos, length);
      pos += length;
    }
  }
  return result;
}

}  // namespace tessaly
