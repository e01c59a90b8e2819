#include "text/code_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "support/case_name.h"
#include "text/gbk_private_use.h"

namespace tessaly {
namespace {

struct ConversionCase {
  const char* label;
  std::string input;
  std::string expected;
};

// iconv drops the tag characters U+E0000..U+E007F; code page 936 has no
// form for them. Both give "?" for U+E0080, which is no tag.
#ifdef _WIN32
constexpr const char* kTagsConverted = "a?b?c?";
#else
constexpr const char* kTagsConverted = "abc?";
#endif

// Code page 936 maps the user-defined areas to the Private Use Area (A2A0
// to U+E585, three UTF-8 bytes); the Linux converter does the same.
const std::string kA2A0 = "\uE585";
const std::vector<std::pair<std::uint32_t, std::uint32_t>> kA2A0Marks{{3, 2}};

class GbkToUtf8Test : public testing::TestWithParam<ConversionCase> {};
class Utf8ToGbkTest : public testing::TestWithParam<ConversionCase> {};

// Each row also holds for the system's converter itself, which the tables
// must copy exactly.
TEST_P(GbkToUtf8Test, Converts) {
  EXPECT_EQ(gbkToUtf8(GetParam().input), GetParam().expected);
  EXPECT_EQ(gbkToUtf8BySystem(GetParam().input), GetParam().expected);
}
TEST_P(Utf8ToGbkTest, Converts) {
  EXPECT_EQ(utf8ToGbk(GetParam().input), GetParam().expected);
  EXPECT_EQ(utf8ToGbkBySystem(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GbkToUtf8Test,
    testing::Values(ConversionCase{"empty", "", ""},
                    ConversionCase{"ascii", "abc 123\r\n", "abc 123\r\n"},
                    ConversionCase{"ascii with nul", std::string("a\0b", 3),
                                   std::string("a\0b", 3)},
                    ConversionCase{"chinese", "\xB1\xA6\xB1\xB4", "宝贝"},
                    ConversionCase{"chinese after a long ascii run",
                                   std::string(37, 'a') + "\xB1\xA6", std::string(37, 'a') + "宝"},
                    ConversionCase{"full width space", "\xA1\xA1", "\u3000"},
                    ConversionCase{"lead byte cut at end", "a\xB1", "a?"},
                    ConversionCase{"invalid trail byte", "\xB1\x20x", "? x"},
                    ConversionCase{"trail byte 7F", "\xB1\x7Fx", "?\x7Fx"},
                    ConversionCase{"pair of the user-defined area", "\xA2\xA0x", kA2A0 + "x"},
                    ConversionCase{"byte FF", "\xFFx", "?x"},
                    ConversionCase{"byte 0x80 is the euro sign", "\x80z", "€z"}),
    testing_support::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToGbkTest,
    testing::Values(
        ConversionCase{"empty", "", ""},
        ConversionCase{"ascii with nul", std::string("a\0b", 3), std::string("a\0b", 3)},
        ConversionCase{"chinese", "宝贝", "\xB1\xA6\xB1\xB4"},
        ConversionCase{"chinese between ascii runs", "<t>宝贝</t>", "<t>\xB1\xA6\xB1\xB4</t>"},
        ConversionCase{"long ascii run then chinese", std::string(37, 'a') + "宝",
                       std::string(37, 'a') + "\xB1\xA6"},
        ConversionCase{"traditional in gbk", "東億淺", "\x96\x7C\x83\x7C\x9C\x5C"},
        ConversionCase{"two-byte form", "é", "\xA8\xA6"}, ConversionCase{"euro sign", "€", "\x80"},
        ConversionCase{"emoji has no gbk form", "a😀b", "a?b"},
        ConversionCase{"private use of the user-defined area", "\uE000\uE4C6x",
                       "\xAA\xA1\xA1\x40x"},
        ConversionCase{"private use beyond gbk's", "\uE865", "?"},
        ConversionCase{"stray continuation byte", "a\x80z", "a?z"},
        ConversionCase{"sequence cut at end", "a\xE5\xAE", "a??"},
        ConversionCase{"sequence cut before ascii",
                       "\xE5\xAE"
                       "z",
                       "??z"},
        ConversionCase{"overlong form", "\xC0\xAFx", "??x"},
        ConversionCase{"overlong three-byte form", "\xE0\x80\xAFx", "?x"},
        ConversionCase{"surrogate", "\xED\xA0\x80x", "?x"},
        ConversionCase{"tag characters",
                       "a\xF3\xA0\x80\x81"
                       "b\xF3\xA0\x81\xBF"
                       "c\xF3\xA0\x82\x80",
                       kTagsConverted},
        ConversionCase{"beyond the last code point", "\xF4\x90\x80\x80x", "?x"},
        ConversionCase{"invalid lead byte", "\xF8\x88\x80\x80", "????"}),
    testing_support::CaseName());

// Offsets of the marks: after each character whose two forms differ in
// length, the UTF-8 and the GBK offset.
struct MarkCase {
  const char* label;
  std::string gbk;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> marks;
};

class GbkMarkTest : public testing::TestWithParam<MarkCase> {};

TEST_P(GbkMarkTest, ListsWhereOffsetsDiverge) {
  std::vector<CodePageMark> marks{{99, 99}};  // left over from an earlier text
  std::vector<char> out(gbkToUtf8Capacity(GetParam().gbk.size()));
  const std::size_t size = gbkToUtf8Into(GetParam().gbk, out.data(), marks);
  EXPECT_EQ(std::string(out.data(), size), gbkToUtf8(GetParam().gbk));
  std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
  for (const CodePageMark& mark : marks) found.emplace_back(mark.utf8, mark.gbk);
  EXPECT_EQ(found, GetParam().marks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GbkMarkTest,
    testing::Values(MarkCase{"empty", "", {}}, MarkCase{"ascii only", std::string(40, 'a'), {}},
                    MarkCase{"chinese and euro",
                             "a\xB1\xA6"
                             "b\x80",
                             {{4, 3}, {8, 5}}},
                    MarkCase{
                        "after a sixteen-byte run", std::string(20, 'a') + "\xB1\xA6", {{23, 22}}},
                    MarkCase{"lone lead byte keeps step", "a\xB1 b", {}},
                    MarkCase{"pair of the user-defined area", "\xA2\xA0x", kA2A0Marks}),
    testing_support::CaseName());

// Every GBK pair (every lead byte with every second byte), each followed by
// a letter so that a wrong length shows, against the system converter; one
// piece per lead byte, as converters are slow on the many pairs they reject.
TEST(CodePageTableTest, GbkAgreesWithSystemConverterOnEveryPair) {
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    std::string piece;
    for (unsigned trail = 0; trail <= 0xFF; ++trail) {
      piece.push_back(static_cast<char>(lead));
      piece.push_back(static_cast<char>(trail));
      piece.push_back('x');
    }
    ASSERT_EQ(gbkToUtf8(piece), gbkToUtf8BySystem(piece)) << "lead byte " << lead;
  }
}

std::string utf8Of(std::uint32_t c);

// The 2,149 pairs GBK leaves undefined and code page 936 gives private-use
// characters: the tables and the system's converter (on Windows code page
// 936 itself) give each its character and take the character back to it,
// and those characters are exactly U+E000-U+E864.
TEST(CodePageTableTest, PrivateUsePairsFollowCodePage936BothWays) {
  std::set<std::uint32_t> codes;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const std::uint32_t c = gbkPrivateUseCodePoint(lead, trail);
      if (c == 0) continue;
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      ASSERT_EQ(gbkToUtf8BySystem(pair), utf8Of(c)) << std::hex << lead << trail;
      ASSERT_EQ(gbkToUtf8(pair), utf8Of(c)) << std::hex << lead << trail;
      ASSERT_EQ(utf8ToGbkBySystem(utf8Of(c)), pair) << std::hex << c;
      ASSERT_EQ(utf8ToGbk(utf8Of(c)), pair) << std::hex << c;
      EXPECT_EQ(gbkPairOfPrivateUse(c), lead << 8 | trail);
      codes.insert(c);
    }
  }
  EXPECT_EQ(codes.size(), 2149u);
  EXPECT_EQ(*codes.begin(), 0xE000u);
  EXPECT_EQ(*codes.rbegin(), 0xE864u);
}

// FNV-1a over the UTF-8 forms of every pair of `lead`, each ended by a nul.
std::uint64_t leadDigest(unsigned lead, std::string (*convert)(std::string_view)) {
  std::uint64_t hash = 14695981039346656037u;
  for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
    if (trail == 0x7F) continue;
    const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
    for (char c : convert(pair) + '\0') {
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    }
  }
  return hash;
}

// The conversions of every GBK pair, as a digest per lead byte, recorded
// from the Linux tables in gbk_pair_digests.txt: on Windows both code page
// 936 and the tables built from it must give the same, so the two
// platforms convert every pair alike. TESSALY_WRITE_GBK_DIGESTS=1 writes
// the file from this platform's tables instead.
TEST(CodePageTableTest, EveryPairConvertsAsTheRecordedLinuxTables) {
  const std::filesystem::path file =
      std::filesystem::path(TESSALY_TEXT_FIXTURES) / "gbk_pair_digests.txt";
  if (std::getenv("TESSALY_WRITE_GBK_DIGESTS") != nullptr) {
    std::ofstream out(file, std::ios::binary);
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      out << std::hex << std::uppercase << lead << ' ' << leadDigest(lead, gbkToUtf8) << '\n';
    }
    GTEST_SKIP() << "written " << file;
  }
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  unsigned leads = 0;
  unsigned lead = 0;
  std::uint64_t digest = 0;
  while (in >> std::hex >> lead >> digest) {
    EXPECT_EQ(leadDigest(lead, gbkToUtf8), digest) << "lead byte " << std::hex << lead;
    EXPECT_EQ(leadDigest(lead, gbkToUtf8BySystem), digest) << "lead byte " << std::hex << lead;
    ++leads;
  }
  EXPECT_EQ(leads, 0xFEu - 0x81u + 1);
}

std::string utf8Of(std::uint32_t c) {
  std::string out;
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
  }
  out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  return out;
}

// Every code point of the plane (surrogates give their three bytes, which
// are invalid UTF-8) and a sample above it, each followed by a letter.
TEST(CodePageTableTest, Utf8AgreesWithSystemConverterOnEveryCodePoint) {
  for (std::uint32_t block = 0; block < 0x110000; block += block < 0x10000 ? 0x400 : 0x10000) {
    std::string piece;
    const std::uint32_t step = block < 0x10000 ? 1 : 0x101;
    for (std::uint32_t c = block; c < block + 0x400 && c < 0x110000; c += step) {
      piece += utf8Of(c);
      piece.push_back('x');
    }
    ASSERT_EQ(utf8ToGbk(piece), utf8ToGbkBySystem(piece)) << "block " << block;
  }
}

// Short mixes of pieces of characters, where cut and stray sequences meet.
TEST(CodePageTableTest, AgreesWithSystemConverterOnRandomBytes) {
  std::mt19937 random(20130501);
  const char pieces[][4] = {"a",    "<",    "\xE5", "\xAE", "\x9D", "\x80", "\xC3", "\xA9",
                            "\xF0", "\x9F", "\xED", "\xFF", "\xB1", "\x7F", "\xA1"};
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) bytes += pieces[random() % std::size(pieces)];
    ASSERT_EQ(utf8ToGbk(bytes), utf8ToGbkBySystem(bytes)) << testing::PrintToString(bytes);
    ASSERT_EQ(gbkToUtf8(bytes), gbkToUtf8BySystem(bytes)) << testing::PrintToString(bytes);
  }
}

// 40,000 characters GBK cannot hold in 190 KB: iconv restarts after each of
// them (most of a second); the table takes them in one pass.
TEST(CodePageTableTest, ManyUnconvertibleCharactersStayFast) {
  std::string text;
  for (int i = 0; i < 40000; ++i)
    text +=
        "\xF0\x9F\x98\x80"
        "a";
  while (text.size() < 190 * 1024) text += "abcdefgh";
  utf8ToGbk("");  // the tables are built before the clock starts
  gbkToUtf8("\x80");
  const auto start = std::chrono::steady_clock::now();
  const std::string gbk = utf8ToGbk(text);
  const std::string back = gbkToUtf8(gbk);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(gbk.substr(0, 4), "?a?a");
  EXPECT_EQ(back.size(), gbk.size());
  EXPECT_LT(took, std::chrono::milliseconds(150));
}

}  // namespace
}  // namespace tessaly
