/*
 * Pins the decimal price arithmetic, the reading of the decimal-places option, and the tests for
 * whole and decimal number text. The price cases check half-up rounding on values a double cannot
 * hold exactly, carries through nines, and long results written without an exponent.
 */
#include "copy/number_rule.h"

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

struct PriceCase {
  std::string label;
  std::string price;
  std::string percent;
  int places;
  std::string expected;
  bool belowACent = false;
};

class AdjustPriceTest : public ::testing::TestWithParam<PriceCase> {};

TEST_P(AdjustPriceTest, PlainDecimalRoundedHalfUp) {
  const PriceCase& c = GetParam();
  const AdjustedPrice adjusted = adjustPrice(c.price, c.percent, c.places);
  EXPECT_EQ(adjusted.text, c.expected);
  if (c.belowACent) {
    // The problem text is GBK, so it is converted before being compared with the UTF-8 message,
    // which quotes the price and the percent as given.
    EXPECT_EQ(gbkToUtf8(adjusted.problem),
              "调整后的价格低于0.01：“" + c.price + "” × “" + c.percent + "”%");
  } else {
    EXPECT_EQ(adjusted.problem, "");
  }
}

// Worked numbers: 251.56 at 120% is 301.872, which is 301.87 at two places or 301.9 at one.
// 999.995 rounds its last half up and carries to "1000". 99 at 120% is 118.8, which becomes "119"
// at zero places. A result that rounds to nothing, or an empty price, gives "0" and the problem.
INSTANTIATE_TEST_SUITE_P(
    Prices, AdjustPriceTest,
    ::testing::Values(PriceCase{"raise_trailing_zero_dropped", "99.00", "120", 2, "118.8"},
                      PriceCase{"unchanged_whole", "58", "100", 2, "58"},
                      PriceCase{"three_places_cut_to_the_cent", "251.56", "120", 2, "301.87"},
                      // 2.675 and 1.005 have no exact binary form; as doubles
                      // they would round down.
                      PriceCase{"half_up_exactly", "2.675", "100", 2, "2.68"},
                      PriceCase{"half_up_one_cent", "1.005", "100", 2, "1.01"},
                      PriceCase{"carry_through_nines", "999.995", "100", 2, "1000"},
                      PriceCase{"zero_places", "99", "120", 0, "119"},
                      PriceCase{"one_place", "251.56", "120", 1, "301.9"},
                      PriceCase{"leading_zeros", "007.10", "100", 2, "7.1"},
                      PriceCase{"long_price_no_exponent", "12345678901234567890", "10000", 2,
                                "1234567890123456789000"},
                      PriceCase{"tiny_percent_exact", "4.0518", "0.0000001", 2, "0", true},
                      PriceCase{"half_a_cent_rounds_up", "0.005", "100", 2, "0.01"},
                      PriceCase{"below_half_a_cent", "0.004", "100", 2, "0", true},
                      PriceCase{"zero_places_below_a_half", "0.4", "100", 0, "0", true},
                      PriceCase{"empty_price", "", "120", 2, "0", true}),
    testing_support::CaseName());

// An empty option means two places and leading zeros are read away. Anything above two is capped
// at two, and thirty nines still give two rather than overflowing.
TEST(PriceDecimalPlacesTest, EmptyMeansTwoAndNoMoreThanTwo) {
  EXPECT_EQ(priceDecimalPlaces(""), 2);
  EXPECT_EQ(priceDecimalPlaces("0"), 0);
  EXPECT_EQ(priceDecimalPlaces("00"), 0);
  EXPECT_EQ(priceDecimalPlaces("1"), 1);
  EXPECT_EQ(priceDecimalPlaces("0002"), 2);
  EXPECT_EQ(priceDecimalPlaces("3"), 2);
  EXPECT_EQ(priceDecimalPlaces(std::string(30, '9')), 2);
}

struct FormCase {
  std::string text;
  bool whole;
  bool decimal;
};

// Whole text is digits alone; decimal text also allows one point with digits on both sides. Signs,
// exponents, blanks and commas fail both tests.
TEST(NumberFormTest, DigitsWithAtMostOnePointBetweenDigits) {
  const FormCase cases[] = {
      {"0", true, true},    {"0123", true, true},  {"12.50", false, true},  {"", false, false},
      {".5", false, false}, {"5.", false, false},  {"1.2.3", false, false}, {"-1", false, false},
      {"+1", false, false}, {"1e5", false, false}, {" 1", false, false},    {"1,2", false, false},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(isWholeNumberText(c.text), c.whole) << c.text;
    EXPECT_EQ(isDecimalNumberText(c.text), c.decimal) << c.text;
  }
}

}  // namespace
}  // namespace tessaly
