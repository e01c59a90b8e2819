#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly {

// The offset of the first byte of a GBK text that starts no whole GBK
// character (a lead byte 81..FE followed by a trail byte 40..FE other than
// 7F, or a byte below 80), or npos when there is none: the rule the
// package check reads rows by.
std::size_t firstNonGbkByte(std::string_view text);

// A value as a message shows it, GBK: at most the first 40 bytes (cut on a
// whole character, followed by "…" and the value's length), each control
// byte and each byte outside a whole GBK character as \xNN, so a message
// line never breaks or carries bytes the log cannot show. "" shows as “”.
std::string shownValue(std::string_view value);

}  // namespace tessaly
