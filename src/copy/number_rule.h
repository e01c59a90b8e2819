#pragma once

#include <string>
#include <string_view>

#include "shared/result.h"

namespace tessaly {

// The one reading of numbers in copy options and package values, the same
// for the window, the options file and the command line. Numbers are plain
// decimal texts: ASCII digits with at most one decimal point between digits,
// no sign, no exponent, no blanks.

// "123": one digit or more and nothing else.
bool isWholeNumberText(std::string_view text);
// "123" or "12.50".
bool isDecimalNumberText(std::string_view text);

// The most a price percentage may be: a hundredfold price.
inline constexpr int kMostPricePercent = 10000;
// The largest uniform stock, the most the stock box takes.
inline constexpr int kMostStock = 999999999;
// Decimal places of an adjusted price when the decimal-places box is empty,
// and the most it keeps: no shop price has a fraction of a cent.
inline constexpr int kPriceDecimals = 2;

// Whether a text is a price percentage: a decimal number above 0 and at
// most kMostPricePercent. The refusal says why not.
Result<void> checkPercent(std::string_view text);
// Whether a text is a uniform stock: a whole number from 0 to kMostStock.
Result<void> checkStock(std::string_view text);
// Whether a text is a number of decimal places: empty or a whole number.
Result<void> checkDecimals(std::string_view text);
// The places an adjusted price keeps: kPriceDecimals for an empty box,
// otherwise the box's number, at most kPriceDecimals. `text` passed
// checkDecimals.
int priceDecimalPlaces(std::string_view text);

// A price times a percentage, or why there is none.
struct AdjustedPrice {
  std::string text;     // plain decimal, trailing zeros dropped: 118.8, 58
  std::string problem;  // GBK; set when the price came out below one cent
};

// price × percent / 100, worked out exactly and rounded half up to `places`
// (0 to kPriceDecimals). An empty price counts as 0. `price` must be empty
// or a decimal number text and `percent` pass checkPercent.
AdjustedPrice adjustPrice(std::string_view price, std::string_view percent, int places);

}  // namespace tessaly
