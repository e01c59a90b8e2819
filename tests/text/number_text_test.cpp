/*
 * Checks the two number helpers. readNumber parses a leading decimal after ASCII blanks and line
 * breaks and stops at the first byte it can't use. It returns 0 when no finite, in-range number
 * can be read. numberText writes a double in the style of %.13g. A final test switches LC_NUMERIC
 * to a decimal-comma locale and checks that neither helper follows it.
 */
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "support/case_name.h"

namespace tessaly {
namespace {

struct ReadCase {
  const char* label;
  std::string text;
  double expected;
};

class ReadNumberTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumberTest, ReadsTheLeadingDecimal) {
  EXPECT_DOUBLE_EQ(readNumber(GetParam().text), GetParam().expected);
}

// "5e" and "5e+x" read 5 because an exponent with no digits is left unread. A leading full-width
// space is not skipped as a blank, so the 5 after it is never reached. Hexadecimal, inf, nan and
// the out-of-range 1e999 and 1e-999 all read as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadNumberTest,
    testing::Values(
        ReadCase{"integer", "58", 58}, ReadCase{"decimal", "99.00", 99},
        ReadCase{"fraction only", ".5", 0.5}, ReadCase{"point at the end", "7.", 7},
        ReadCase{"negative", "-12.25", -12.25}, ReadCase{"plus sign", "+3", 3},
        ReadCase{"exponent", "1.5e3", 1500}, ReadCase{"exponent without digits is left", "5e", 5},
        ReadCase{"exponent sign without digits is left", "5e+x", 5},
        ReadCase{"leading blanks and line breaks", " \t\r\n 12", 12},
        ReadCase{"trailing text", "12 pages", 12},
        ReadCase{"trailing chinese", "12\xD2\xB3", 12},  // 12页
        ReadCase{"empty", "", 0}, ReadCase{"only blanks", "   ", 0}, ReadCase{"letters", "abc", 0},
        ReadCase{"sign alone", "-", 0}, ReadCase{"point alone", ".", 0},
        ReadCase{"leading full width space is not a blank",
                 "\xA1\xA1"
                 "5",
                 0},
        ReadCase{"hexadecimal is not read", "0x1A", 0},
        ReadCase{"infinity is not a number", "inf", 0}, ReadCase{"nan is not a number", "nan", 0},
        ReadCase{"too large", "1e999", 0}, ReadCase{"too small", "1e-999", 0}),
    testing_support::CaseName());

struct WriteCase {
  const char* label;
  double value;
  const char* expected;
};

class NumberTextTest : public testing::TestWithParam<WriteCase> {};

TEST_P(NumberTextTest, WritesPercentPoint13g) {
  EXPECT_EQ(numberText(GetParam().value), GetParam().expected);
}

// With 13 significant digits, 0.1 + 0.2 (0.30000000000000004) prints as 0.3, and the rounding
// noise in 99.00 * 120 / 100 disappears in the same way. 12345678901234 needs 14 digits, so %g
// switches to exponent form. 0.00001 has exponent -5, below %g's -4 threshold, so it prints as
// 1e-05.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberTextTest,
    testing::Values(WriteCase{"adjusted price", 99.00 * 120 / 100, "118.8"},
                    WriteCase{"whole number", 120.0, "120"}, WriteCase{"zero", 0.0, "0"},
                    WriteCase{"negative", -2.5, "-2.5"},
                    WriteCase{"thirteen digits", 1234567890123.0, "1234567890123"},
                    WriteCase{"fourteen digits switch to exponent", 12345678901234.0,
                              "1.234567890123e+13"},
                    WriteCase{"rounded to thirteen digits", 0.1 + 0.2, "0.3"},
                    WriteCase{"small", 0.0001, "0.0001"},
                    WriteCase{"smaller goes exponent", 0.00001, "1e-05"}),
    testing_support::CaseName());

// A locale with a decimal comma must not change how numbers read or write.
TEST(NumberTextLocaleTest, IgnoresTheProcessLocale) {
  // Locale names are spelled differently across systems, so each is tried until setlocale accepts
  // one.
  const char* const commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
  const char* applied = nullptr;
  for (const char* name : commaLocales) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      applied = name;
      break;
    }
  }
  // Machines without such a locale skip the test rather than fail it.
  if (applied == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  // Both results are taken while the comma locale is active. The locale is then reset to "C"
  // before checking, so it doesn't leak into later tests in the same process.
  const double read = readNumber("118.8");
  const std::string written = numberText(118.8);
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_DOUBLE_EQ(read, 118.8);
  EXPECT_EQ(written, "118.8");
}

}  // namespace
}  // namespace tessaly
