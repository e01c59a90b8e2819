#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly {

// Small text helpers shared by the sandbox's pages and answers.

std::string replaceAll(std::string text, std::string_view from, std::string_view to);

// & < > " as entities, for XML element text and HTML attribute values.
std::string escapeMarkup(std::string_view text);

// The GBK form of a UTF-8 string literal, converted once and kept (keyed by
// the literal's address, so only for texts with static storage).
const std::string& gbkLiteral(const char* utf8);

// A fixed mixing function, so that the catalogue is the same on every
// machine and library version (unlike the standard distributions).
std::uint64_t mixBits(std::uint64_t value);

}  // namespace tessaly
