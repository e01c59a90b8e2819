/*
 * trimText removes ASCII spaces and GBK full-width spaces (A1 A1) from both ends, and leaves tabs,
 * line breaks and inner spaces alone. The scan keeps to character boundaries, so an A1 trail byte
 * is never taken as half of a space. In B0 A1 A1 A1, B0 A1 is one character and the following A1
 * A1 is trimmed. In B0 A1 A1 the lone last A1 is not a space, so nothing changes.
 */
#include "text/trim.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace tessaly {
namespace {

struct TrimCase {
  const char* label;
  std::string input;  // GBK bytes
  std::string expected;
};

class TrimTextTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimTextTest, RemovesBlanksAtBothEndsOnly) {
  EXPECT_EQ(trimText(GetParam().input), GetParam().expected);
}

// 啊 is B0 A1, 搬 is B0 E1; A1 A1 is the full-width space.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimTextTest,
    testing::Values(
        TrimCase{"empty", "", ""}, TrimCase{"only blanks", "  \xA1\xA1 \xA1\xA1", ""},
        TrimCase{"ascii spaces", "  ab c  ", "ab c"},
        TrimCase{"full width spaces", "\xA1\xA1\xB0\xA1\xA1\xA1", "\xB0\xA1"},
        TrimCase{"mixed blanks", " \xA1\xA1 x \xA1\xA1 ", "x"},
        TrimCase{"line breaks and tabs stay", "\t a\r\n ", "\t a\r\n"},
        TrimCase{"inner full width space stays", "a\xA1\xA1z", "a\xA1\xA1z"},
        TrimCase{"trail byte A1 then a lone A1", "\xB0\xA1\xA1", "\xB0\xA1\xA1"},
        TrimCase{"trail byte A1 then a full width space", "\xB0\xA1\xA1\xA1", "\xB0\xA1"},
        TrimCase{"trail byte A1 then an odd run", "\xB0\xA1\xA1\xA1\xA1", "\xB0\xA1\xA1\xA1\xA1"},
        TrimCase{"lead byte A1 with another trail", " \xA1\xA2 ", "\xA1\xA2"},
        TrimCase{"lead byte followed by a space", "\xB0\x20", "\xB0"},
        TrimCase{"lone lead byte at the end", "x \xB0", "x \xB0"}),
    testing_support::CaseName());

}  // namespace
}  // namespace tessaly
