#include "copy/copy_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "copy_test_support.h"
#include "shared/path_text.h"
#include "support/case_name.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

struct SavePathCase {
  std::string label;
  std::filesystem::path savePath;
  std::filesystem::path folder;
  std::filesystem::path baseName;
  std::filesystem::path packageFolder;
};

class SavePathTest : public ::testing::TestWithParam<SavePathCase> {};

TEST_P(SavePathTest, DerivesFolderAndBaseName) {
  const SavePathCase& c = GetParam();
  EXPECT_EQ(saveFolder(c.savePath), c.folder);
  EXPECT_EQ(saveBaseName(c.savePath), c.baseName);
  EXPECT_EQ(packageFolder(c.savePath), c.packageFolder);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SavePathTest,
    ::testing::Values(SavePathCase{"plain", "/out/shop1.csv", "/out", "shop1", "/out/shop1"},
                      SavePathCase{"cut_at_first_dot", "/out/shop1.v2.csv", "/out", "shop1",
                                   "/out/shop1"},
                      SavePathCase{"no_extension", "/out/shop1", "/out", "shop1", "/out/shop1"},
                      SavePathCase{"bare_file_name", "shop1.csv", "", "shop1", "shop1"}),
    testing_support::CaseName());

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct NewPackageCase {
  std::string label;
  std::string name;                  // UTF-8
  std::vector<std::string> present;  // files, or folders when ending in "/"
  std::string expected;              // UTF-8
};

class NewPackagePathTest : public ::testing::TestWithParam<NewPackageCase> {};

TEST_P(NewPackagePathTest, NamedAfterItsContentAndDateNeverOnAnEarlierPackage) {
  const NewPackageCase& c = GetParam();
  const copy_testing::TempFolder temp("new-package");
  for (const std::string& name : c.present) {
    const std::filesystem::path path = temp.path() / pathFromUtf8(name);
    if (name.ends_with('/')) {
      std::filesystem::create_directories(path);
    } else {
      std::ofstream(path) << "x";
    }
  }
  const ManualClock clock({2016, 1, 1, 12, 0, 0, 250});
  const std::filesystem::path path = newPackagePath(temp.path(), utf8ToGbk(c.name), clock);
  EXPECT_EQ(path, temp.path() / pathFromUtf8(c.expected));
  // The picture folder is the whole name before ".csv".
  EXPECT_EQ(utf8FromPath(packageFolder(path).filename()) + ".csv", utf8FromPath(path.filename()));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, NewPackagePathTest,
    ::testing::Values(
        NewPackageCase{"unnamed", "", {}, "宝贝数据包-2016-01-01.csv"},
        NewPackageCase{
            "shop_name", "雨具小店", {"雨具小店-2015-12-31.csv"}, "雨具小店-2016-01-01.csv"},
        NewPackageCase{
            "package_of_that_day", "shop1", {"shop1-2016-01-01.csv"}, "shop1-2016-01-01-2.csv"},
        // A run that read nothing leaves its picture folder but no package.
        NewPackageCase{
            "picture_folder_only", "shop1", {"shop1-2016-01-01/"}, "shop1-2016-01-01-2.csv"},
        NewPackageCase{"several_taken",
                       "shop1",
                       {"shop1-2016-01-01.csv", "shop1-2016-01-01-2/", "shop1-2016-01-01-3.csv"},
                       "shop1-2016-01-01-4.csv"},
        NewPackageCase{
            "dots_and_separators", ".hidden v1.5/a", {}, "_hidden v1_5_a-2016-01-01.csv"},
        // At most 40 bytes of whole characters: "a" and 19 double-byte ones, no half.
        NewPackageCase{"long_name_cut_on_a_character",
                       "a" + repeated("雨", 25),
                       {},
                       "a" + repeated("雨", 19) + "-2016-01-01.csv"}),
    testing_support::CaseName());

struct ProblemCase {
  std::string label;
  CopyOptionValues values;  // GBK
  std::string problem;      // UTF-8; "" = none
};

class CopyOptionProblemTest : public ::testing::TestWithParam<ProblemCase> {};

// The window and the command line both ask this before a run.
TEST_P(CopyOptionProblemTest, RefusesWhatTheNumberRuleRefuses) {
  EXPECT_EQ(gbkToUtf8(copyOptionProblem(MemoryCopyOptions(GetParam().values))), GetParam().problem);
}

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

CopyOptionValues unusedBoxes() {
  CopyOptionValues values = percent("abc", "x");
  values.priceAdjust = false;
  values.stockValue = "-1";
  return values;
}

const std::string kPercentRule = "价格调整的百分比须是大于0、不超过10000的数：";
const std::string kStockRule = "库存统一的数量须是0到999999999的整数：";

INSTANTIATE_TEST_SUITE_P(
    Boxes, CopyOptionProblemTest,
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
CopyOptionValues savedAt(std::filesystem::path path) {
  CopyOptionValues values;
  values.savePath = std::move(path);
  return values;
}

// Windows names hold neither; elsewhere a quote in the save path would go
// into the local picture addresses of the rows.
TEST(CopyOptionProblemTest, RefusesASavePathWithAQuoteOrAMarker) {
  const std::string rule = "保存路径不能含有双引号（\"）或“|*|”：";
  EXPECT_EQ(copyOptionProblem(MemoryCopyOptions(savedAt("/tmp/out/shop.csv"))), "");
  EXPECT_EQ(gbkToUtf8(copyOptionProblem(MemoryCopyOptions(savedAt("/tmp/14\" bag/shop.csv")))),
            rule + "/tmp/14\" bag/shop.csv");
  EXPECT_EQ(gbkToUtf8(copyOptionProblem(MemoryCopyOptions(savedAt("/tmp/a|*|b.csv")))),
            rule + "/tmp/a|*|b.csv");
  // A relative path is judged as the run will use it, made absolute.
  EXPECT_EQ(copyOptionProblem(MemoryCopyOptions(savedAt("shop.csv"))), "");
}
#endif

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
