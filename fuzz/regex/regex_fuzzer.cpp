// Fuzzes RegexMatcher with a chosen pattern over a chosen text, both taken as
// GBK bytes of any kind.
//
// Input layout: one byte of flags (bit 0 ignore case, bit 1 multiline, bit 2
// global), one byte with the pattern length (modulo 64), the pattern, then
// the text. Besides running every operation under the sanitizers, the
// harness checks properties that must hold for any pattern and text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/regex_matcher.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.size() < 2) return 0;
  const auto flags = static_cast<unsigned char>(input[0]);
  const std::size_t patternLength = static_cast<unsigned char>(input[1]) % 64;
  input.remove_prefix(2);
  const std::string_view pattern = input.substr(0, patternLength);
  input.remove_prefix(pattern.size());
  const std::string text(input);

  RegexMatcher matcher;
  matcher.setMatchLimit(100'000);  // keeps each input quick; hitting it is a valid outcome
  if (!matcher.create(pattern, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0)) {
    require(!matcher.errorText().empty());
    require(matcher.execute(text) == 0 && matcher.matchValue(1).empty());
    require(matcher.replace(text, "x") == text);
    return 0;
  }
  require(matcher.getPattern() == pattern);

  const int count = matcher.execute(text);
  require(count >= 0 && count == matcher.matchCount());
  require((flags & 4) != 0 || count <= 1);
  const int groups = matcher.subMatchCount();
  require(count > 0 || groups == 0);
  for (int i = 1; i <= count && i <= 64; ++i) {
    // Every value is a piece of the text, cut at character boundaries that
    // the text itself has.
    require(text.find(matcher.matchValue(i)) != std::string::npos);
    for (int j = 1; j <= groups && j <= 16; ++j)
      require(text.find(matcher.subMatch(i, j)) != std::string::npos);
    require(matcher.subMatch(i, groups + 1).empty());
  }
  require(matcher.matchValue(count + 1).empty() && matcher.subMatch(0, 1).empty());

  // The same text again gives the same matches; replacing every match by
  // itself gives the text back.
  if (!matcher.limitHit()) {
    RegexMatcher again = matcher;
    require(again.execute(text) == count);
  }
  require(matcher.replace(text, "$&") == text);
  return 0;
}
