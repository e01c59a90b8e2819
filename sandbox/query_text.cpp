/*
 * Splits query or form text into ordered name and value pairs and percent-decodes each side;
 * queryOfTarget first cuts the query out of a request target.
 */
#include "query_text.h"

#include "text/ascii_text.h"

namespace tessaly {
namespace {

// Turns '+' into a space, and %XX into one byte only when two hex digits follow, so "a%2Bb+c"
// gives "a+b c" while "%4" and "%zz" stay as written.
std::string decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
               hexDigitValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

QueryParameters parseQuery(std::string_view text) {
  QueryParameters parameters;
  while (!text.empty()) {
    const auto amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    // Empty pairs from "&&" or a trailing "&" are skipped; repeated names are all kept, in order.
    if (pair.empty()) continue;
    const auto equals = pair.find('=');
    // A pair without "=" keeps its name with an empty value.
    if (equals == std::string_view::npos)
      parameters.emplace_back(decode(pair), std::string());
    else
      parameters.emplace_back(decode(pair.substr(0, equals)), decode(pair.substr(equals + 1)));
  }
  return parameters;
}

// The result is a view into target and is valid only while target is.
std::string_view queryOfTarget(std::string_view target) {
  const auto question = target.find('?');
  return question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
}

}  // namespace tessaly
