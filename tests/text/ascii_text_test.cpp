/*
 * Tests the ASCII-only helpers: lowercase and uppercase folding, comparison that ignores case, and
 * hex text. Each parameter table pairs an input with its expected result for every function it
 * covers. Bytes from 0x80 up are used to check that GBK and Latin-1 bytes are never treated as
 * letters.
 */
#include "text/ascii_text.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace tessaly {
namespace {

// One input with the lowered and the uppered form expected for it.
struct FoldCase {
  const char* label;
  std::string text;
  std::string lower;
  std::string upper;
};

class AsciiFoldTest : public testing::TestWithParam<FoldCase> {};

// A row where nothing changes, such as "@[`{", checks the characters next to A–Z and a–z, which
// must not be folded.
TEST_P(AsciiFoldTest, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(lowerAscii(GetParam().text), GetParam().lower);
  EXPECT_EQ(upperAscii(GetParam().text), GetParam().upper);
}

// 啊 is B0 A1 and 蔡 is B2 CC in GBK: bytes that are letters in Latin-1 (C1, E1) stay too.
INSTANTIATE_TEST_SUITE_P(
    Cases, AsciiFoldTest,
    testing::Values(FoldCase{"empty", "", "", ""},
                    FoldCase{"letters and marks", "Content-Type: a/Z", "content-type: a/z",
                             "CONTENT-TYPE: A/Z"},
                    FoldCase{"neighbours of the letter ranges", "@[`{", "@[`{", "@[`{"},
                    FoldCase{"gbk bytes stay", "\xB0\xA1x\xB2\xCC", "\xB0\xA1x\xB2\xCC",
                             "\xB0\xA1X\xB2\xCC"},
                    FoldCase{"latin-1 letters stay", "\xC1\xE1", "\xC1\xE1", "\xC1\xE1"}),
    testing_support::CaseName());

// Expected results of the three comparisons for one pair; `other` is the part being looked for.
struct CompareCase {
  const char* label;
  std::string text;
  std::string other;
  bool equals;
  bool contains;
  bool startsWith;
};

class AsciiCompareTest : public testing::TestWithParam<CompareCase> {};

// An empty part is contained in any text and starts any text, but equals only an empty text.
TEST_P(AsciiCompareTest, IgnoresAsciiCaseOnly) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(equalsNoCase(c.text, c.other), c.equals);
  EXPECT_EQ(containsNoCase(c.text, c.other), c.contains);
  EXPECT_EQ(startsWithNoCase(c.text, c.other), c.startsWith);
}

// The "inside" row finds the header after a line break, so it is contained but is not a prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, AsciiCompareTest,
    testing::Values(CompareCase{"both empty", "", "", true, true, true},
                    CompareCase{"empty part", "abc", "", false, true, true},
                    CompareCase{"empty text", "", "a", false, false, false},
                    CompareCase{"same but case", "Accept: x", "aCCEPT: X", true, true, true},
                    CompareCase{"prefix", "Referer: h", "REFERER:", false, true, true},
                    CompareCase{"inside", "a\r\nAccept-Language: zh", "accept-language: ", false,
                                true, false},
                    CompareCase{"at the very end", "xyAB", "ab", false, true, false},
                    CompareCase{"part longer than text", "ab", "abc", false, false, false},
                    CompareCase{"gbk bytes are not folded", "\xC1", "\xE1", false, false, false},
                    CompareCase{"different letters", "abc", "abd", false, false, false}),
    testing_support::CaseName());

// Bytes with their hex text in both letter cases, two digits per byte.
struct HexCaseRow {
  const char* label;
  std::string bytes;
  std::string lower;
  std::string upper;
};

class HexTextTest : public testing::TestWithParam<HexCaseRow> {};

// Each byte gives its high half first: "\x89PNG" is 89, then 'P' 50, 'N' 4e, 'G' 47.
TEST_P(HexTextTest, WritesTwoDigitsPerByteHighHalfFirst) {
  EXPECT_EQ(hexText(GetParam().bytes, HexCase::lower), GetParam().lower);
  EXPECT_EQ(hexText(GetParam().bytes, HexCase::upper), GetParam().upper);
}

// Reads each digit pair back, for example '8','9' gives 8*16+9 = 137 = 0x89, and compares it with
// the byte as unsigned.
TEST_P(HexTextTest, DigitsReadBackToTheBytes) {
  const std::string& bytes = GetParam().bytes;
  for (const std::string& digits : {GetParam().lower, GetParam().upper}) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      EXPECT_EQ(hexDigitValue(digits[2 * i]) * 16 + hexDigitValue(digits[2 * i + 1]),
                static_cast<unsigned char>(bytes[i]))
          << digits;
    }
  }
}

// The "every digit" row uses all sixteen digit values, so both letter cases of a to f get checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexTextTest,
    testing::Values(HexCaseRow{"empty", "", "", ""},
                    HexCaseRow{"zero and top", std::string("\x00\xFF", 2), "00ff", "00FF"},
                    HexCaseRow{"picture signature", "\x89PNG", "89504e47", "89504E47"},
                    HexCaseRow{"every digit", "\x01\x23\x45\x67\x89\xAB\xCD\xEF",
                               "0123456789abcdef", "0123456789ABCDEF"}),
    testing_support::CaseName());

// Checks the 234 bytes that are not one of the 22 hex digits; the digits themselves are covered by
// the round trip above.
TEST(HexDigitValueTest, RejectsEveryByteThatIsNoHexDigit) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    // Bytes from 128 up turn negative as `char`, so they can never fall in these ranges.
    const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) {
      EXPECT_EQ(hexDigitValue(c), -1) << "byte " << byte;
    }
  }
}

// Appends after the "%" already in the string instead of overwriting it: a space, 0x20, gives
// "%20".
TEST(AppendHexTextTest, AppendsAfterWhatIsThere) {
  std::string out = "%";
  appendHexText(out, " ", HexCase::upper);
  EXPECT_EQ(out, "%20");
}

}  // namespace
}  // namespace tessaly
