/*
 * Reads and writes numbers as text with the locale-independent std::from_chars and std::to_chars.
 * readNumber first measures the number's extent by hand, so trailing text is ignored, and then
 * parses exactly that span.
 */
#include "text/number_text.h"

#include <array>
#include <charconv>
#include <system_error>

namespace tessaly {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipDigits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && isDigit(text[pos])) ++pos;
  return pos;
}

bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

double readNumber(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && isAsciiSpace(text[pos])) ++pos;
  bool negative = false;
  // The sign is consumed here and applied at the end, because from_chars does not accept a leading
  // '+'.
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // The number's extent: digits, an optional point with digits, then an
  // exponent only when digits follow it ("5e" reads 5).
  const std::size_t start = pos;
  std::size_t end = skipDigits(text, pos);
  bool anyDigit = end > start;
  if (end < text.size() && text[end] == '.') {
    const std::size_t fractionEnd = skipDigits(text, end + 1);
    anyDigit = anyDigit || fractionEnd > end + 1;
    end = fractionEnd;
  }
  // A sign or point without digits, as in "-." or "abc", reads 0 before any parsing.
  if (!anyDigit) return 0.0;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const std::size_t exponentEnd = skipDigits(text, exponent);
    // "1e+5x" takes the exponent and reads 100000; "5e+" leaves it out and reads 5.
    if (exponentEnd > exponent) end = exponentEnd;
  }

  double value = 0.0;
  const auto [last, error] =
      std::from_chars(text.data() + start, text.data() + end, value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Underflow is 0 in any case; overflow has no useful value either.
    return 0.0;
  }
  // Parsing must consume the whole measured span; anything less reads 0.
  if (error != std::errc() || last != text.data() + end) return 0.0;
  return negative ? -value : value;
}

std::string numberText(double value) {
  std::array<char, 64> buffer{};
  // Precision 13 hides double rounding noise: 0.1 + 0.2 is written as 0.3.
  const auto [last, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                           std::chars_format::general, 13);
  if (error != std::errc()) return "0";
  return std::string(buffer.data(), last);
}

}  // namespace tessaly
