/*
 * Implements the number rule with exact decimal arithmetic on digit strings, so a price of any
 * length is adjusted without floating-point rounding. Texts become a digit string plus a scale,
 * are multiplied digit by digit, rounded half up and printed back without extra zeros. The checks
 * compare against their limits by digit count and text order instead of converting to integers.
 * Refusals carry a GBK message followed by the value shown.
 */
#include "copy/number_rule.h"

#include <algorithm>
#include <vector>

#include "copy/value_text.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as its digits without the point and how many of them
// stand after it: 12.50 is {"1250", 2}. Exact, whatever its length.
struct Decimal {
  // Leading zeros are allowed here and stay until decimalText drops them.
  std::string digits;
  std::size_t scale = 0;
};

// `text` is empty (0) or a decimal number text.
Decimal parseDecimal(std::string_view text) {
  Decimal number;
  const std::size_t point = text.find('.');
  number.digits = std::string(text.substr(0, point));
  if (point != std::string_view::npos) {
    number.digits += text.substr(point + 1);
    number.scale = text.size() - point - 1;
  }
  // An empty text, such as the missing fraction that isAbove passes for a whole number, reads as
  // 0.
  if (number.digits.empty()) number.digits = "0";
  return number;
}

Decimal multiply(const Decimal& a, const Decimal& b) {
  // Long multiplication: digit i of a and digit j of b add to position i+j+1, which leaves
  // position 0 for the last carry; a product of n and m digits never needs more than n+m. For
  // 99.99 × 85, 9999 × 85 gives "849915" with scale 2.
  std::vector<unsigned> sums(a.digits.size() + b.digits.size(), 0);
  for (std::size_t i = a.digits.size(); i-- > 0;) {
    for (std::size_t j = b.digits.size(); j-- > 0;) {
      sums[i + j + 1] += static_cast<unsigned>((a.digits[i] - '0') * (b.digits[j] - '0'));
    }
  }
  for (std::size_t k = sums.size(); k-- > 1;) {
    sums[k - 1] += sums[k] / 10;
    sums[k] %= 10;
  }
  Decimal product;
  for (unsigned digit : sums) product.digits += static_cast<char>('0' + digit);
  product.scale = a.scale + b.scale;
  return product;
}

// Keeps `places` digits after the point; the first digit cut off rounds the
// rest up when it is 5 or more.
Decimal roundHalfUp(Decimal number, std::size_t places) {
  if (number.scale <= places) return number;
  const std::size_t cut = number.scale - places;
  // Zeros go in front so that a digit stays before the cut: 0.005 is "5" with scale 3 and becomes
  // "05", and rounding to 2 places gives "1" with scale 2, which is 0.01.
  if (number.digits.size() <= cut) number.digits.insert(0, cut + 1 - number.digits.size(), '0');
  const bool up = number.digits[number.digits.size() - cut] >= '5';
  number.digits.resize(number.digits.size() - cut);
  number.scale = places;
  if (!up) return number;
  // The carry runs left through the nines, and a leading 1 is added when every digit was 9: 9.995
  // rounded to 2 places becomes "1000" with scale 2, which is 10.00.
  std::size_t k = number.digits.size();
  while (k > 0 && number.digits[k - 1] == '9') number.digits[--k] = '0';
  if (k == 0) {
    number.digits.insert(0, 1, '1');
  } else {
    ++number.digits[k - 1];
  }
  return number;
}

bool isZero(const Decimal& number) {
  return number.digits.find_first_not_of('0') == std::string::npos;
}

// Plain decimal text without leading zeros before the point or trailing
// zeros after it.
std::string decimalText(Decimal number) {
  if (number.digits.size() <= number.scale) {
    number.digits.insert(0, number.scale + 1 - number.digits.size(), '0');
  }
  const std::size_t wholeDigits = number.digits.size() - number.scale;
  std::string whole = number.digits.substr(0, wholeDigits);
  std::string fraction = number.digits.substr(wholeDigits);
  // Leading zeros go but the last whole digit stays, so "0.5" keeps its 0.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? whole : whole + "." + fraction;
}

// The whole part of a decimal number text without leading zeros ("" for 0).
std::string_view wholePart(std::string_view text) {
  text = text.substr(0, text.find('.'));
  return text.substr(std::min(text.find_first_not_of('0'), text.size()));
}

// Whether a decimal number text stands above `limit` (a whole number).
bool isAbove(std::string_view text, long limit) {
  const std::string limitText = std::to_string(limit);
  const std::string_view whole = wholePart(text);
  // Without leading zeros, more whole digits means a larger number, and equal lengths compare as
  // texts in numeric order.
  if (whole.size() != limitText.size()) return whole.size() > limitText.size();
  if (whole != limitText) return whole > limitText;
  // When the whole part equals the limit, the text is above it only if its fraction is not all
  // zeros: "10000.01" is above 10000, "10000.00" is not.
  return !isZero(parseDecimal(text.substr(std::min(text.find('.'), text.size()))));
}

Failure refusal(const std::string& utf8Message, std::string_view text) {
  return settingRefusal(utf8ToGbk(utf8Message) + shownValue(text));
}

}  // namespace

bool isWholeNumberText(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

bool isDecimalNumberText(std::string_view text) {
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) return isWholeNumberText(text);
  // Both sides need a digit, so "12." and ".5" are refused, and a second point lands in the
  // fraction and fails it.
  return isWholeNumberText(text.substr(0, point)) && isWholeNumberText(text.substr(point + 1));
}

Result<void> checkPercent(std::string_view text) {
  if (!isDecimalNumberText(text) || isZero(parseDecimal(text)) ||
      isAbove(text, kMostPricePercent)) {
    return refusal(
        "价格调整的百分比须是大于0、不超过" + std::to_string(kMostPricePercent) + "的数：", text);
  }
  return {};
}

Result<void> checkStock(std::string_view text) {
  if (!isWholeNumberText(text) || isAbove(text, kMostStock)) {
    return refusal("库存统一的数量须是0到" + std::to_string(kMostStock) + "的整数：", text);
  }
  return {};
}

Result<void> checkDecimals(std::string_view text) {
  if (!text.empty() && !isWholeNumberText(text)) return refusal("保留小数位须是整数：", text);
  return {};
}

int priceDecimalPlaces(std::string_view text) {
  if (text.empty() || isAbove(text, kPriceDecimals)) return kPriceDecimals;
  // The "0" put in front keeps stoi away from an empty text: "0" and "00" have the whole part ""
  // and give 0; texts above kPriceDecimals never reach stoi.
  return std::stoi(std::string(wholePart(text)).insert(0, "0"));
}

AdjustedPrice adjustPrice(std::string_view price, std::string_view percent, int places) {
  // Example: 12.5 × 80 multiplies "125" by "80" into "10000" with scale 1, which the step below
  // turns into scale 3, or 10.
  Decimal product = multiply(parseDecimal(price), parseDecimal(percent));
  product.scale += 2;  // the percentage's hundredth
  const Decimal rounded = roundHalfUp(product, static_cast<std::size_t>(places));
  AdjustedPrice adjusted{decimalText(rounded), {}};
  // The text is still set, to "0", when the rounded value is zero, so the caller gets both a value
  // and the problem.
  if (isZero(rounded)) {
    adjusted.problem = utf8ToGbk("调整后的价格低于0.01：") + shownValue(price) + utf8ToGbk(" × ") +
                       shownValue(percent) + "%";
  }
  return adjusted;
}

}  // namespace tessaly
