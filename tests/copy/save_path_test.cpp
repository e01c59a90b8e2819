/*
 * Tests for the helpers that turn a chosen save path into a package file, its folder, its base
 * name and the picture folder beside it. packageFileFor adds ".csv" only when the name has no dot.
 * newPackagePath builds a fresh name from a shop name and a clock's date, and steps past names
 * already taken on disk by a package or by a picture folder. checkSavePath returns refusal text,
 * which is empty when the path is accepted. Each parameterised case carries a label that CaseName
 * turns into the test's name.
 */
#include "copy/save_path.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "copy_test_support.h"
#include "shared/path_text.h"
#include "support/case_name.h"
#include "support/refusal_text.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

using testing_support::refusalText;

// One case: the path the user chose and the package file expected for it, under a label that names
// the test.
struct PackageFileCase {
  std::string label;
  std::filesystem::path chosen;
  std::filesystem::path package;
};

class PackageFileForTest : public ::testing::TestWithParam<PackageFileCase> {};

TEST_P(PackageFileForTest, AddsCsvOnlyToANameWithoutAnyDot) {
  EXPECT_EQ(packageFileFor(GetParam().chosen), GetParam().package);
}

// Only the file name is looked at: "/a.b/shop" has its dot in a folder, so it still gains ".csv".
// "Shop.CSV" shows that an upper-case extension is kept as it is.
INSTANTIATE_TEST_SUITE_P(
    Names, PackageFileForTest,
    ::testing::Values(PackageFileCase{"plain", "/out/shop", "/out/shop.csv"},
                      PackageFileCase{"csv_kept", "/out/shop.csv", "/out/shop.csv"},
                      PackageFileCase{"upper_case_csv_kept", "/out/Shop.CSV", "/out/Shop.CSV"},
                      PackageFileCase{"dotted_kept", "/out/my.package.v2", "/out/my.package.v2"},
                      PackageFileCase{"dot_only_in_a_folder", "/a.b/shop", "/a.b/shop.csv"},
                      PackageFileCase{"bare_name", "shop", "shop.csv"}),
    testing_support::CaseName());

// baseName is the file name cut at its first dot, and packageFolder is the folder joined with that
// base.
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

// "/out/shop1.v2.csv" gives "/out/shop1", not "/out/shop1.v2". A bare file name has an empty
// folder, so its picture folder stays relative.
INSTANTIATE_TEST_SUITE_P(
    Paths, SavePathTest,
    ::testing::Values(SavePathCase{"plain", "/out/shop1.csv", "/out", "shop1", "/out/shop1"},
                      SavePathCase{"cut_at_first_dot", "/out/shop1.v2.csv", "/out", "shop1",
                                   "/out/shop1"},
                      SavePathCase{"no_extension", "/out/shop1", "/out", "shop1", "/out/shop1"},
                      SavePathCase{"bare_file_name", "shop1.csv", "", "shop1", "shop1"}),
    testing_support::CaseName());

// Builds an over-long name by joining text times times; zero or fewer times gives an empty string.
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
  // Entries ending in "/" become folders and the rest become one-byte files, so a name can be
  // taken either way.
  for (const std::string& name : c.present) {
    const std::filesystem::path path = temp.path() / pathFromUtf8(name);
    if (name.ends_with('/')) {
      std::filesystem::create_directories(path);
    } else {
      std::ofstream(path) << "x";
    }
  }
  // The pinned clock makes every expected date 2016-01-01, so the package dated 2015-12-31 in
  // shop_name does not clash.
  const ManualClock clock({2016, 1, 1, 12, 0, 0, 250});
  // The name goes in as GBK bytes, while the expected path is built from UTF-8.
  const std::filesystem::path path = newPackagePath(temp.path(), utf8ToGbk(c.name), clock);
  EXPECT_EQ(path, temp.path() / pathFromUtf8(c.expected));
  // The picture folder is the whole name before ".csv".
  EXPECT_EQ(utf8FromPath(packageFolder(path).filename()) + ".csv", utf8FromPath(path.filename()));
}

// The first taken name gets "-2", then the next free number: in several_taken the plain name, "-2"
// (a folder) and "-3" are all taken, so "-4" is chosen. An empty name falls back to the default
// name. Dots and "/" become "_", while spaces are kept.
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

// Both ".csv" and ".shop.v2.csv" begin with a dot, so the base name before the first dot is empty.
// An existing folder "shop" is accepted, while a regular file "taken" in the place of the picture
// folder is refused by its full path.
TEST(CheckSavePathTest, RefusesANameWithoutBaseAndAPictureFolderTakenByAFile) {
  const copy_testing::TempFolder temp("save-path");
  const std::string noBaseName = "请检查文件名是否正确！";
  EXPECT_EQ(refusalText(checkSavePath(temp.path() / ".csv")), noBaseName);
  EXPECT_EQ(refusalText(checkSavePath(temp.path() / ".shop.v2.csv")), noBaseName);

  EXPECT_EQ(refusalText(checkSavePath(temp.path() / "shop.csv")), "");
  std::filesystem::create_directory(temp.path() / "shop");
  EXPECT_EQ(refusalText(checkSavePath(temp.path() / "shop.csv")), "")
      << "an earlier run's picture folder";
  std::ofstream(temp.path() / "taken") << "x";
  EXPECT_EQ(refusalText(checkSavePath(temp.path() / "taken.csv")),
            "图片文件夹的名字已被一个文件占用，请换一个数据包文件名：" +
                utf8FromPath(temp.path() / "taken"));
}

}  // namespace
}  // namespace tessaly
