// Fuzzes the text helpers that see fetched pages and API texts: marker
// search, page text, trimming, GBK replacement and code-page conversion.
//
// Input layout: one byte with the length of the first marker, one with the
// length of the second (each taken modulo 16), the two markers, then the
// page body. Besides running every helper under the sanitizers, the harness
// checks properties that must hold for any input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/code_page.h"
#include "text/gbk_replace.h"
#include "text/marker_search.h"
#include "text/trim.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

std::string_view take(std::string_view& input, std::size_t length) {
  const std::string_view part = input.substr(0, length);
  input.remove_prefix(part.size());
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.size() < 2) return 0;
  const std::size_t firstLength = static_cast<unsigned char>(input[0]) % 16;
  const std::size_t secondLength = static_cast<unsigned char>(input[1]) % 16;
  input.remove_prefix(2);
  const std::string_view first = take(input, firstLength);
  const std::string_view second = take(input, secondLength);

  const std::string text = pageText(input);
  require(text.size() == input.size());
  require(text.find('\0') == std::string::npos);

  const std::string between = textBetween(text, first, second);
  require(text.find(between) != std::string::npos);

  const std::string after = textAfterLast(text, first);
  require(text.ends_with(after));

  const std::string trimmed = trimText(text);
  require(text.find(trimmed) != std::string::npos);
  require(trimText(trimmed) == trimmed);

  require(replaceGbk(text, first, first) == text);
  const std::string removed = replaceGbk(text, first, "");
  require(removed.size() <= text.size());
  require(replaceGbk(text, first, second).size() >= removed.size());

  // GBK -> UTF-8 -> GBK -> UTF-8 comes back to the first UTF-8 form.
  const std::string utf8 = gbkToUtf8(text);
  require(gbkToUtf8(utf8ToGbk(utf8)) == utf8);
  // Bytes that are not UTF-8 still convert without harm.
  const std::string gbk = utf8ToGbk(text);
  require(trimText(gbk).size() <= gbk.size());
  return 0;
}
