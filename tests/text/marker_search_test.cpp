/*
 * Checks three byte-level text helpers, with each parameterised row carrying a label that is
 * passed to testing_support::CaseName as the name generator. textBetween returns the bytes after
 * the first start marker up to the next end marker. textAfterLast returns what follows the final
 * occurrence of a marker. pageText turns zero bytes into spaces. The rows show that textBetween
 * ignores ASCII case in its markers while textAfterLast does not, and that a missing marker gives
 * an empty string. GBK and other non-ASCII bytes pass through unchanged.
 */
#include "text/marker_search.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace tessaly {
namespace {

// "#引号" in GBK.
const std::string kQuoteWord = "#\xD2\xFD\xBA\xC5";

// One textBetween row: the text to search, the two markers, and the exact bytes expected back.
struct BetweenCase {
  const char* label;
  std::string text;
  std::string start;
  std::string end;
  std::string expected;
};

class TextBetweenTest : public testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetweenTest, FindsTheTextBetweenMarkers) {
  const BetweenCase& c = GetParam();
  EXPECT_EQ(textBetween(c.text, c.start, c.end), c.expected);
}

// In "end marker may not overlap the start", the only "b" lies inside the start marker "ab", so
// the end search, which begins after the start marker, finds nothing. In the kQuoteWord row the
// text holds plain double quotes, so markers built from the quote word must match an ASCII quote
// to yield "5201314". In "non-ascii bytes are compared exactly", a start match on \xC4 would give
// "x\xE4". The empty result shows the start was found at \xE4, so no Latin-1 case folding applies.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBetweenTest,
    testing::Values(
        BetweenCase{"title", "<html><title>Shop</title>", "<title>", "</title>", "Shop"},
        BetweenCase{"title tags in capitals", "<TITLE>Shop</Title>", "<title>", "</title>", "Shop"},
        BetweenCase{"first start marker wins", "[a][b]", "[", "]", "a"},
        BetweenCase{"end marker searched after the start", "]x[y]", "[", "]", "y"},
        BetweenCase{"end marker may not overlap the start", "ab", "ab", "b", ""},
        BetweenCase{"no start marker", "abc", "<", ">", ""},
        BetweenCase{"no end marker gives empty, not the rest", "<title>Shop", "<title>", "</title>",
                    ""},
        BetweenCase{"empty between", "<b></b>", "<b>", "</b>", ""},
        BetweenCase{"not trimmed", "id= 12 &", "id=", "&", " 12 "},
        BetweenCase{"quote word in the start marker", "var g={itemId:\"5201314\",shop:1}",
                    "itemId:" + kQuoteWord, kQuoteWord + ",", "5201314"},
        BetweenCase{"plain quotes work too", "itemId:\"77\",", "itemId:\"", "\",", "77"},
        BetweenCase{"gbk value between markers", "<title>\xB1\xA6\xB1\xB4</title>", "<title>",
                    "</title>", "\xB1\xA6\xB1\xB4"},
        BetweenCase{"non-ascii bytes are compared exactly", "\xC4x\xE4y", "\xE4", "y", ""},
        BetweenCase{"page that is not gbk", "<title>\xE5\xAE\x9D</title>", "<TITLE>", "</TITLE>",
                    "\xE5\xAE\x9D"},
        BetweenCase{"empty text", "", "<", ">", ""}),
    testing_support::CaseName());

struct AfterLastCase {
  const char* label;
  std::string text;
  std::string marker;
  std::string expected;
};

class TextAfterLastTest : public testing::TestWithParam<AfterLastCase> {};

TEST_P(TextAfterLastTest, TakesTheTextAfterTheLastMarker) {
  const AfterLastCase& c = GetParam();
  EXPECT_EQ(textAfterLast(c.text, c.marker), c.expected);
}

// "longer marker": the last "--" in "x--y--z" starts at index 4, leaving "z". "case counts": only
// the capital X in "aXbx" matches, leaving "bx".
INSTANTIATE_TEST_SUITE_P(Cases, TextAfterLastTest,
                         testing::Values(AfterLastCase{"page info", "1/12", "/", "12"},
                                         AfterLastCase{"last of several", "a/b/c", "/", "c"},
                                         AfterLastCase{"marker at the end", "a/", "/", ""},
                                         AfterLastCase{"no marker", "12", "/", ""},
                                         AfterLastCase{"longer marker", "x--y--z", "--", "z"},
                                         AfterLastCase{"case counts", "aXbx", "X", "bx"}),
                         testing_support::CaseName());

TEST(PageTextTest, TurnsZeroBytesIntoSpaces) {
  // The length 7 is given explicitly because a plain literal would stop at the first zero byte;
  // each of the three zeros must come back as a space, with the length unchanged.
  const std::string body("ab\0cd\0\0", 7);
  const std::string text = pageText(body);
  EXPECT_EQ(text, "ab cd  ");
}

TEST(PageTextTest, KeepsOtherBytes) {
  // The 0xFF and 0x01 bytes come back as they were, so only zero bytes are replaced.
  const std::string body = "<p>\xB1\xA6\xFF\x01</p>";
  EXPECT_EQ(pageText(body), body);
}

}  // namespace
}  // namespace tessaly
