#include "copy/copy_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "copy_test_support.h"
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

struct NewPackageCase {
  std::string label;
  std::vector<std::string> present;  // files, or folders when ending in "/"
  std::string expected;
};

class NewPackagePathTest : public ::testing::TestWithParam<NewPackageCase> {};

TEST_P(NewPackagePathTest, NamedAfterTheSecondAndNeverOnAnEarlierPackage) {
  const NewPackageCase& c = GetParam();
  const copy_testing::TempFolder temp("new-package");
  for (const std::string& name : c.present) {
    if (name.ends_with('/')) {
      std::filesystem::create_directories(temp.path() / name);
    } else {
      std::ofstream(temp.path() / name) << "x";
    }
  }
  const ManualClock clock({2016, 1, 1, 12, 0, 0, 250});
  EXPECT_EQ(newPackagePath(temp.path(), clock), temp.path() / c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, NewPackagePathTest,
    ::testing::Values(
        NewPackageCase{"empty_folder", {}, "csv1451620800.csv"},
        NewPackageCase{"other_second", {"csv1451620799.csv"}, "csv1451620800.csv"},
        NewPackageCase{"package_of_that_second", {"csv1451620800.csv"}, "csv1451620800-2.csv"},
        // A run that read nothing leaves its picture folder but no package.
        NewPackageCase{"picture_folder_only", {"csv1451620800/"}, "csv1451620800-2.csv"},
        NewPackageCase{"several_taken",
                       {"csv1451620800.csv", "csv1451620800-2/", "csv1451620800-3.csv"},
                       "csv1451620800-4.csv"}),
    testing_support::CaseName());

struct ProblemCase {
  std::string label;
  bool priceAdjust;
  std::string percent;
  bool uniformStock;
  std::string stock;
  std::string problem;  // UTF-8; "" = none
};

class CopyOptionProblemTest : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(CopyOptionProblemTest, RefusesBoxesThatAreNoNumber) {
  const ProblemCase& c = GetParam();
  CopyOptionValues values;
  values.priceAdjust = c.priceAdjust;
  values.pricePercent = utf8ToGbk(c.percent);
  values.uniformStock = c.uniformStock;
  values.stockValue = utf8ToGbk(c.stock);
  EXPECT_EQ(gbkToUtf8(copyOptionProblem(MemoryCopyOptions(values))), c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, CopyOptionProblemTest,
    ::testing::Values(
        ProblemCase{"numbers", true, "120", true, "100", ""},
        ProblemCase{"decimal_and_blanks", true, " 95.5 ", true, "+7", ""},
        ProblemCase{"unused_boxes_not_checked", false, "abc", false, "", ""},
        ProblemCase{"percent_text", true, "百分之十", false, "",
                    "价格调整的百分比不是数字：百分之十"},
        ProblemCase{"percent_empty", true, "", false, "", "价格调整的百分比不是数字："},
        ProblemCase{"percent_two_points", true, "1.2.3", false, "",
                    "价格调整的百分比不是数字：1.2.3"},
        ProblemCase{"stock_sign_only", false, "", true, "-", "库存统一的数量不是数字：-"},
        ProblemCase{"stock_trailing_text", false, "", true, "10件",
                    "库存统一的数量不是数字：10件"}),
    testing_support::CaseName());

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
