/*
 * Builds the string-wide case folding and the comparisons on the single-character lowerAscii and
 * upperAscii, so bytes above 0x7F pass through unchanged; hex text is written two digits per byte.
 */
#include "text/ascii_text.h"

#include <algorithm>

namespace tessaly {
namespace {

bool sameNoCase(char a, char b) { return lowerAscii(a) == lowerAscii(b); }

}  // namespace

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperAscii(c);
  return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  // The four-iterator form of std::equal also compares lengths, so texts of different sizes are
  // never equal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameNoCase);
}

bool containsNoCase(std::string_view text, std::string_view part) {
  // Needed for an empty text: search would return text.end() there and report no match.
  if (part.empty()) return true;
  return std::search(text.begin(), text.end(), part.begin(), part.end(), sameNoCase) != text.end();
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string hexText(std::string_view bytes, HexCase letters) {
  std::string out;
  out.reserve(2 * bytes.size());
  appendHexText(out, bytes, letters);
  return out;
}

void appendHexText(std::string& out, std::string_view bytes, HexCase letters) {
  const char* digits = letters == HexCase::upper ? "0123456789ABCDEF" : "0123456789abcdef";
  for (const char c : bytes) {
    // The cast keeps both nibbles in 0..15 for bytes above 0x7F; for example, 0xAB gives "ab", or
    // "AB" with HexCase::upper.
    const auto byte = static_cast<unsigned char>(c);
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
  }
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace tessaly
