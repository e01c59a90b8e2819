/*
 * Tests `replaceGbk`, which replaces every match of `from` in GBK text, but only where the match
 * begins and ends on character boundaries. In GBK a trail byte can have the same value as an ASCII
 * mark, so a plain byte search would split Chinese characters. The table rows cover plain ASCII
 * replacement first, then matches inside or across double-byte characters. A final test removes
 * marks from a real title.
 */
#include "text/gbk_replace.h"

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

// `from`, `to` and `expected` are GBK bytes as well.
struct ReplaceCase {
  const char* label;
  std::string text;  // GBK bytes
  std::string from;
  std::string to;
  std::string expected;
};

class ReplaceGbkTest : public testing::TestWithParam<ReplaceCase> {};

// In "match across two characters", B0 A1 A1 A1 holds A1 A1 at offset 1, which straddles two
// characters and is skipped; the match at offset 2 is a whole character and is replaced.
TEST_P(ReplaceGbkTest, ReplacesWholeCharactersOnly) {
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(replaceGbk(c.text, c.from, c.to), c.expected);
}

// 東 is 96 7C, 億 is 83 7C, 淺 is 9C 5C; "|" is 7C, a backslash 5C.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceGbkTest,
    testing::Values(
        ReplaceCase{"every occurrence", "a|b|c", "|", " ", "a b c"},
        ReplaceCase{"longer replacement", "&amp;x&amp;", "&amp;", " ", " x "},
        ReplaceCase{"removal", "a amp;b", "amp;", "", "a b"},
        ReplaceCase{"case sensitive", "&AMP;&amp;", "&amp;", "&", "&AMP;&"},
        ReplaceCase{"no overlaps, left to right", "aaaa", "aa", "b", "bb"},
        ReplaceCase{"result is not searched again", "ab", "a", "aa", "aab"},
        ReplaceCase{"empty from changes nothing", "abc", "", "x", "abc"},
        ReplaceCase{"empty text", "", "|", " ", ""},
        ReplaceCase{"bar inside dong is kept", "\x96\x7C|\x83\x7C", "|", " ", "\x96\x7C \x83\x7C"},
        ReplaceCase{"backslash inside qian is kept", "\x9C\x5C\\", "\\", "/", "\x9C\x5C/"},
        ReplaceCase{"double byte from", "a\xB1\xA6\xB1\xA6", "\xB1\xA6", "x", "axx"},
        ReplaceCase{"match across two characters is refused", "\xB0\xA1\xA1\xA1", "\xA1\xA1", "_",
                    "\xB0\xA1_"},
        ReplaceCase{"from ending in a lead byte never splits a character", "a\xB0\xA1 a\xB0",
                    "a\xB0", "x", "a\xB0\xA1 x"},
        ReplaceCase{"comma to full width comma", "1,2", ",", "\xA3\xAC",
                    "1\xA3\xAC"
                    "2"},
        ReplaceCase{"line breaks removed", "a\r\nb\r\n", "\r\n", "", "ab"}),
    testing_support::CaseName());

// Each of 東, 億 and 淺 has a trail byte equal to one of the marks ('|' or '\'), so only the three
// standalone marks are replaced.
TEST(ReplaceGbkTest, CleaningMarksKeepsChineseCharactersWhole) {
  static const std::string title = utf8ToGbk("東京|億元*淺色");
  std::string cleaned = title;
  for (const char* mark : {"*", "|", "<", ">", ".", "?", "\\"})
    cleaned = replaceGbk(cleaned, mark, " ");
  // Converting back to UTF-8 shows each of the three characters is still whole.
  EXPECT_EQ(gbkToUtf8(cleaned), "東京 億元 淺色");
}

}  // namespace
}  // namespace tessaly
