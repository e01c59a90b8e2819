/*
 * Tests the copy settings check on a table of cases. Each case turns on one box, wraps the values
 * in MemoryCopyOptions and compares what refusalText makes of checkCopyOptions' answer, where an
 * empty string means accepted. The helpers convert UTF-8 test text to GBK so that the values are
 * held as the settings hold them. A last test checks that MemoryCopyOptions answers with the
 * values given to its latest set.
 */
#include "copy/copy_options.h"

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/refusal_text.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

using testing_support::refusalText;

// One table row: label names the generated test through CaseName, and problem is compared with the
// refusal text exactly.
struct ProblemCase {
  std::string label;
  CopyOptionValues values;  // GBK
  std::string problem;      // UTF-8; "" = none
};

class CheckCopyOptionsTest : public ::testing::TestWithParam<ProblemCase> {};

// The window and the command line both ask this before a run.
TEST_P(CheckCopyOptionsTest, RefusesWhatTheNumberRuleRefuses) {
  EXPECT_EQ(refusalText(checkCopyOptions(MemoryCopyOptions(GetParam().values))),
            GetParam().problem);
}

// Turns price adjustment on so that the percent text is checked. The decimals string is stored as
// given because every case passes ASCII only.
CopyOptionValues percent(std::string text, std::string decimals = "") {
  CopyOptionValues values;
  values.priceAdjust = true;
  values.pricePercent = utf8ToGbk(text);
  values.priceDecimals = std::move(decimals);
  return values;
}

CopyOptionValues stock(std::string text) {
  CopyOptionValues values;
  values.uniformStock = true;
  values.stockValue = utf8ToGbk(text);
  return values;
}

// Every box here holds a value the check would refuse: percent "abc", decimals "x" and stock "-1".
// Price adjustment is switched off and uniformStock is never set, so the expected empty refusal
// shows that switched-off boxes are not judged.
CopyOptionValues unusedBoxes() {
  CopyOptionValues values = percent("abc", "x");
  values.priceAdjust = false;
  values.stockValue = "-1";
  return values;
}

// Each rule text ends in a full-width colon, followed by the refused value in curly quotes.
const std::string kPercentRule = "价格调整的百分比须是大于0、不超过10000的数：";
const std::string kStockRule = "库存统一的数量须是0到999999999的整数：";

// Input over 40 bytes is cut in the message: 400 nines show as their first 40, then an ellipsis
// and the total byte count. "0010000" passes because it equals the largest value, and decimals of
// "5" are accepted and kept to two.
INSTANTIATE_TEST_SUITE_P(
    Boxes, CheckCopyOptionsTest,
    ::testing::Values(
        ProblemCase{"percent_whole", percent("120"), ""},
        ProblemCase{"percent_decimal", percent("95.5", "1"), ""},
        ProblemCase{"percent_tiny", percent("0.0000001"), ""},
        ProblemCase{"percent_largest", percent("10000.000"), ""},
        ProblemCase{"percent_leading_zeros", percent("0010000"), ""},
        ProblemCase{"percent_above_largest", percent("10000.01"), kPercentRule + "“10000.01”"},
        ProblemCase{"percent_four_hundred_digits", percent(std::string(400, '9')),
                    kPercentRule + "“" + std::string(40, '9') + "”…（共400字节）"},
        ProblemCase{"percent_zero", percent("0.000"), kPercentRule + "“0.000”"},
        ProblemCase{"percent_empty", percent(""), kPercentRule + "“”"},
        ProblemCase{"percent_negative", percent("-50"), kPercentRule + "“-50”"},
        ProblemCase{"percent_exponent", percent("1e2"), kPercentRule + "“1e2”"},
        ProblemCase{"percent_blanks", percent(" 95 "), kPercentRule + "“ 95 ”"},
        ProblemCase{"percent_two_points", percent("1.2.3"), kPercentRule + "“1.2.3”"},
        ProblemCase{"percent_text", percent("百分之十"), kPercentRule + "“百分之十”"},
        ProblemCase{"decimals_word", percent("120", "two"), "保留小数位须是整数：“two”"},
        ProblemCase{"decimals_many_kept_to_two", percent("120", "5"), ""},
        ProblemCase{"stock_zero", stock("0"), ""},
        ProblemCase{"stock_largest", stock("999999999"), ""},
        ProblemCase{"stock_too_large", stock("1000000000"), kStockRule + "“1000000000”"},
        ProblemCase{"stock_fraction", stock("1.5"), kStockRule + "“1.5”"},
        ProblemCase{"stock_sign", stock("+7"), kStockRule + "“+7”"},
        ProblemCase{"stock_trailing_text", stock("10件"), kStockRule + "“10件”"},
        ProblemCase{"unused_boxes_not_checked", unusedBoxes(), ""}),
    testing_support::CaseName());

#ifndef _WIN32
// Builds values with only the save path set, so only the path rule can refuse them.
CopyOptionValues savedAt(std::filesystem::path path) {
  CopyOptionValues values;
  values.savePath = std::move(path);
  return values;
}

// Windows names hold neither; elsewhere a quote in the save path would go
// into the local picture addresses of the rows.
TEST(CheckCopyOptionsTest, RefusesASavePathWithAQuoteOrAMarker) {
  // Unlike the number rules, this rule text is followed by the path itself, with no quotes added.
  const std::string rule = "保存路径不能含有双引号（\"）或“|*|”：";
  EXPECT_EQ(refusalText(checkCopyOptions(MemoryCopyOptions(savedAt("/tmp/out/shop.csv")))), "");
  EXPECT_EQ(refusalText(checkCopyOptions(MemoryCopyOptions(savedAt("/tmp/14\" bag/shop.csv")))),
            rule + "/tmp/14\" bag/shop.csv");
  EXPECT_EQ(refusalText(checkCopyOptions(MemoryCopyOptions(savedAt("/tmp/a|*|b.csv")))),
            rule + "/tmp/a|*|b.csv");
  // A relative path is judged as the run will use it, made absolute.
  EXPECT_EQ(refusalText(checkCopyOptions(MemoryCopyOptions(savedAt("shop.csv")))), "");
}
#endif

// Before any set the format reads as assistant5. After the set, both the format and a replacement
// pair come back as given.
TEST(MemoryCopyOptionsTest, ReadsTheValuesSetLast) {
  MemoryCopyOptions options;
  EXPECT_EQ(options.packageFormat(), PackageFormat::assistant5);
  CopyOptionValues values;
  values.packageFormat = PackageFormat::assistant4;
  values.replacements[1] = {"a", "b"};
  options.set(values);
  EXPECT_EQ(options.packageFormat(), PackageFormat::assistant4);
  EXPECT_EQ(options.replacements()[1], (ReplacementPair{"a", "b"}));
}

}  // namespace
}  // namespace tessaly
