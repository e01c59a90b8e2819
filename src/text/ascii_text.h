#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// ASCII case-folding and hex digits for protocol texts (header names, host
// names, signatures, escapes). Only A-Z and a-z change case: bytes above 0x7F
// (GBK lead and trail bytes) are never touched, whatever the locale.

constexpr char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string lowerAscii(std::string_view text);
std::string upperAscii(std::string_view text);

bool equalsNoCase(std::string_view a, std::string_view b);
// An empty part is contained in every text.
bool containsNoCase(std::string_view text, std::string_view part);
bool startsWithNoCase(std::string_view text, std::string_view prefix);

enum class HexCase { lower, upper };

// Two hex digits per byte, high half first.
std::string hexText(std::string_view bytes, HexCase letters);
void appendHexText(std::string& out, std::string_view bytes, HexCase letters);

// The value of one hex digit in either case, or -1 for any other byte.
int hexDigitValue(char c);

}  // namespace tessaly
