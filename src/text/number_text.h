#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// Reads the decimal number at the start of a text, after leading ASCII
// white space: an optional sign, digits with an optional decimal point and
// an optional exponent. What follows the number is ignored ("12 页" reads
// 12). A text that does not start with a number reads 0, and so does a
// number too large for a double. Independent of the process locale.
double readNumber(std::string_view text);

// Writes a number as "%.13g" does in the "C" locale: general notation, at
// most 13 significant digits, no trailing zeros (118.8, 120, 1e+15).
std::string numberText(double value);

}  // namespace tessaly
