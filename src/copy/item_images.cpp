/*
 * Rewrites addresses found in a description. replaceIgnoringCase swaps matches that ignore ASCII
 * case and start and end on whole GBK characters, and contentAddress turns a matched address into
 * one that can be fetched. ItemImages hands over, and clears, the failures and written paths its
 * passes collected.
 */
#include "copy/item_images.h"

#include <utility>

#include "text/ascii_text.h"
#include "text/code_page.h"
#include "text/gbk_replace.h"

namespace tessaly {

namespace {

constexpr std::string_view kChinesePattern = "([\\u4e00-\\u9fa5])";

std::string percentEncodeAll(std::string_view bytes) {
  std::string encoded;
  for (const char c : bytes) {
    encoded += '%';
    appendHexText(encoded, std::string_view(&c, 1), HexCase::upper);
  }
  return encoded;
}

}  // namespace

std::string replaceIgnoringCase(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern would match at every position, so the text comes back unchanged.
  if (from.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t copied = 0;  // text before this is in result
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The byte compare alone could succeed on a span whose last byte is the lead byte of a
    // two-byte character; walking characters from pos catches that case.
    if (pos + from.size() <= text.size() && equalsNoCase(text.substr(pos, from.size()), from)) {
      // The occurrence must also end on a character boundary.
      std::size_t end = pos;
      while (end < pos + from.size()) end += gbkCharLength(text, end);
      // When the walk overshoots the span, the match is not taken and the scan moves on one
      // character.
      if (end == pos + from.size()) {
        result.append(text.substr(copied, pos - copied)).append(to);
        pos = copied = end;
        continue;
      }
    }
    // Advances by a whole character, so a match never starts on a trailing byte.
    pos += gbkCharLength(text, pos);
  }
  return result.append(text.substr(copied));
}

ItemImages::ItemImages(RunScope& scope, const Clock& clock, std::unique_ptr<TransferSet> transfers)
    : m_scope(scope), m_clock(clock), m_transfers(std::move(transfers)) {}

ItemImages::~ItemImages() = default;

std::string ItemImages::contentAddress(std::string_view address) {
  // "amp;" is the remains of the entity "&amp;" in the description: the
  // real address has a plain "&" there.
  std::string plain = replaceGbk(address, "amp;", "");
  m_chineseMatcher.create(kChinesePattern);
  // Matches are taken from the original address; its Chinese characters are still unchanged in
  // plain, because the "amp;" removal does not touch them.
  const int count = m_chineseMatcher.execute(address);
  for (int j = 1; j <= count; ++j) {
    const std::string character = m_chineseMatcher.subMatch(j, 1);
    // Every byte of the character becomes "%" and two upper-case hex digits, so a two-byte
    // character turns into six characters.
    plain = replaceGbk(plain, character, percentEncodeAll(character));
  }
  return "http://" + plain;
}

std::vector<PictureFailure> ItemImages::takeFailures() { return std::exchange(m_failures, {}); }

std::vector<std::filesystem::path> ItemImages::takeWrittenPictures() {
  return std::exchange(m_written, {});
}

}  // namespace tessaly
