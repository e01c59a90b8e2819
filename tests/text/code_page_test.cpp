#include "text/code_page.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace tessaly {
namespace {

struct ConversionCase {
  const char* label;
  std::string input;
  std::string expected;
};

class GbkToUtf8Test : public testing::TestWithParam<ConversionCase> {};
class Utf8ToGbkTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(GbkToUtf8Test, Converts) { EXPECT_EQ(gbkToUtf8(GetParam().input), GetParam().expected); }
TEST_P(Utf8ToGbkTest, Converts) { EXPECT_EQ(utf8ToGbk(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, GbkToUtf8Test,
    testing::Values(ConversionCase{"empty", "", ""},
                    ConversionCase{"ascii", "abc 123\r\n", "abc 123\r\n"},
                    ConversionCase{"chinese", "\xB1\xA6\xB1\xB4", "宝贝"},
                    ConversionCase{"full width space", "\xA1\xA1", "\u3000"},
                    ConversionCase{"lead byte cut at end", "a\xB1", "a?"},
                    ConversionCase{"invalid trail byte", "\xB1\x20x", "? x"},
                    ConversionCase{"byte 0x80 is the euro sign", "\x80z", "€z"}),
    testing_support::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToGbkTest,
    testing::Values(ConversionCase{"empty", "", ""},
                    ConversionCase{"chinese", "宝贝", "\xB1\xA6\xB1\xB4"},
                    ConversionCase{"traditional in gbk", "東億淺", "\x96\x7C\x83\x7C\x9C\x5C"},
                    ConversionCase{"emoji has no gbk form", "a😀b", "a?b"},
                    ConversionCase{"stray continuation byte", "a\x80z", "a?z"},
                    ConversionCase{"sequence cut at end", "a\xE5\xAE", "a??"},
                    ConversionCase{"overlong form", "\xC0\xAFx", "??x"}),
    testing_support::CaseName());

}  // namespace
}  // namespace tessaly
