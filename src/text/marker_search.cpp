/*
 * Finds the text between two markers, or after one, in fetched page bodies by comparing bytes, so
 * no code-page conversion is needed. textBetween first turns each marker's GBK quote word into a
 * double quote. It then searches from the start of the text for the start marker, and from the end
 * of that marker for the end marker.
 */
#include "text/marker_search.h"

#include <algorithm>

#include "text/ascii_text.h"
#include "text/code_page.h"
#include "text/gbk_replace.h"

namespace tessaly {
namespace {

// "#引号" in GBK: callers write it in markers where a double quote belongs.
const std::string& quoteWord() {
  static const std::string word = utf8ToGbk("#引号");
  return word;
}

// The position of the first occurrence of `needle` at or after `from`,
// ASCII letters compared without case, or npos.
std::size_t findIgnoringCase(std::string_view haystack, std::string_view needle, std::size_t from) {
  // This also covers a `from` past the end: the remaining length is then 0, so any non-empty
  // needle fails here.
  if (needle.size() > haystack.size() - std::min(from, haystack.size())) {
    return std::string_view::npos;
  }
  const auto begin = haystack.begin() + static_cast<std::ptrdiff_t>(from);
  const auto found = std::search(begin, haystack.end(), needle.begin(), needle.end(),
                                 [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
  // An empty needle matches at `from` itself.
  if (found == haystack.end() && !needle.empty()) return std::string_view::npos;
  return static_cast<std::size_t>(found - haystack.begin());
}

}  // namespace

std::string textBetween(std::string_view text, std::string_view startMarker,
                        std::string_view endMarker) {
  const std::string start = replaceGbk(startMarker, quoteWord(), "\"");
  const std::string end = replaceGbk(endMarker, quoteWord(), "\"");
  const std::size_t startAt = findIgnoringCase(text, start, 0);
  if (startAt == std::string_view::npos) return {};
  const std::size_t valueAt = startAt + start.size();
  // The end marker is searched only after the start marker, so an end marker that also occurs
  // inside the start marker cannot cut the value short.
  const std::size_t endAt = findIgnoringCase(text, end, valueAt);
  if (endAt == std::string_view::npos) return {};
  return std::string(text.substr(valueAt, endAt - valueAt));
}

std::string textAfterLast(std::string_view text, std::string_view marker) {
  const std::size_t at = text.rfind(marker);
  if (at == std::string_view::npos) return {};
  return std::string(text.substr(at + marker.size()));
}

std::string pageText(std::string_view body) {
  std::string text(body);
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

}  // namespace tessaly
