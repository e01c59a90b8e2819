/*
 * Checks the table-based converter gbkFromUtf8 against utf8ToGbk, byte for byte. Characters with
 * no GBK form and each piece of broken UTF-8 become "?". An overlong two-byte form gives two of
 * them, while an overlong three-byte form or a surrogate gives one. Beyond the table, every code
 * point of the first plane except surrogates is checked, and so are random mixes of UTF-8
 * fragments.
 */
#include "xml/gbk_from_utf8.h"

#include <gtest/gtest.h>

#include <random>

#include "support/case_name.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

struct ConversionCase {
  const char* label;
  std::string utf8;
  std::string gbk;
};

class GbkFromUtf8Test : public testing::TestWithParam<ConversionCase> {};

// Each row also holds against utf8ToGbk, which the table must copy exactly.
TEST_P(GbkFromUtf8Test, AgreesWithIconv) {
  EXPECT_EQ(gbkFromUtf8(GetParam().utf8), GetParam().gbk);
  EXPECT_EQ(utf8ToGbk(GetParam().utf8), GetParam().gbk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GbkFromUtf8Test,
    testing::Values(ConversionCase{"empty", "", ""}, ConversionCase{"ascii with nul", std::string("a\0b", 3), std::string("a\0b", 3)},
                    ConversionCase{"chinese between ascii runs", "<t>宝贝</t>", "<t>\xB1\xA6\xB1\xB4</t>"},
                    ConversionCase{"full-width comma", "，", "\xA3\xAC"},
                    ConversionCase{"two-byte form", "é", "\xA8\xA6"},
                    ConversionCase{"no gbk form", "a😀b", "a?b"},
                    ConversionCase{"stray continuation", "a\x80z", "a?z"},
                    ConversionCase{"cut at the end", "a\xE5\xAE", "a??"},
                    ConversionCase{"cut before ascii", "\xE5\xAE" "z", "??z"},
                    ConversionCase{"overlong two-byte", "\xC0\xAFx", "??x"},
                    ConversionCase{"overlong three-byte", "\xE0\x80\xAFx", "?x"},
                    ConversionCase{"surrogate", "\xED\xA0\x80x", "?x"},
                    ConversionCase{"beyond the last code point", "\xF4\x90\x80\x80x", "?x"},
                    ConversionCase{"invalid lead byte", "\xF8\x88\x80\x80", "????"},
                    ConversionCase{"long ascii run then chinese", std::string(37, 'a') + "宝",
                                   std::string(37, 'a') + "\xB1\xA6"}),
    testing_support::CaseName());

TEST(GbkFromUtf8Test, AgreesWithIconvOnEveryCodePointOfThePlane) {
  // Each character between two ASCII letters, so that a wrong length shows.
  std::string all;
  // Surrogates are skipped since they are not valid UTF-8. For example, c = 0x4E00 is written as
  // E4 B8 80 followed by 'x'.
  for (std::uint32_t c = 0x80; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x800) {
      all.push_back(static_cast<char>(0xC0 | (c >> 6)));
    } else {
      all.push_back(static_cast<char>(0xE0 | (c >> 12)));
      all.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    }
    all.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    all.push_back('x');
  }
  // utf8ToGbk in pieces (one call over all of it takes long), cut only
  // after an ASCII letter so that no character is split.
  std::string expected;
  std::size_t at = 0;
  while (at < all.size()) {
    // A piece runs at least 4096 bytes and is then extended until its last byte is 'x'. Every
    // character is followed by 'x', and continuation bytes are 0x80 or above, so each cut falls
    // between characters.
    std::size_t end = std::min(all.size(), at + 4096);
    while (end < all.size() && all[end - 1] != 'x') ++end;
    expected += utf8ToGbk(std::string_view(all).substr(at, end - at));
    at = end;
  }
  EXPECT_EQ(gbkFromUtf8(all), expected);
}

TEST(GbkFromUtf8Test, AgreesWithIconvOnRandomBytes) {
  // A fixed seed makes a failing round repeat. The pieces are whole and partial UTF-8 sequences
  // plus invalid bytes, joined into strings of 0 to 23 pieces.
  std::mt19937 random(20130501);
  const char pieces[][4] = {"a", "<", "\xE5", "\xAE", "\x9D", "\x80", "\xC3", "\xA9", "\xF0", "\x9F", "\xED", "\xFF"};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) bytes += pieces[random() % std::size(pieces)];
    // PrintToString shows the failing bytes in the message.
    ASSERT_EQ(gbkFromUtf8(bytes), utf8ToGbk(bytes)) << testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace tessaly
