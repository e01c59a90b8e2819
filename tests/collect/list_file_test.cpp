#include "collect/list_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "collect_fakes.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

using testing_support::gbk;

std::vector<ItemListRow> sampleRows() {
  return {{gbk("儿童雨靴 粉色"), "59.00", "http://item.test/item.htm?id=1", "1"},
          {"Plain | Shirt", "", "http://item.test/item.htm?id=2", "2"},
          {gbk("東億淺"), "007.10", "http://item.test/item.htm?id=3&x=1", "3"}};
}

struct TempDir {
  TempDir() {
    path = std::filesystem::temp_directory_path() /
           ("tessaly-list-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ListFileTest, TextPutsTheIdSecondAndEndsEveryLine) {
  const std::vector<ItemListRow> rows = {{"A", "1.00", "http://i/1", "11"},
                                         {"B", "", "http://i/2", "22"}};
  EXPECT_EQ(listFileText(rows), "A||11||1.00||http://i/1\r\nB||22||||http://i/2\r\n");
}

TEST(ListFileTest, TextIsTrimmedAtBothEnds) {
  const std::vector<ItemListRow> rows = {{" \xA1\xA1Lead", "1", "a", "9"}};
  EXPECT_EQ(listFileText(rows), "Lead||9||1||a\r\n");
}

TEST(ListFileTest, ExportThenImportGivesTheSameRows) {
  TempDir dir;
  const std::filesystem::path file = dir.path / "list.txt";
  ASSERT_TRUE(exportListFile(file, sampleRows()).ok);
  const ListFileResult imported = importListFile(file);
  ASSERT_TRUE(imported.ok) << imported.error;
  EXPECT_EQ(imported.rows, sampleRows());
  EXPECT_EQ(readFile(file), listFileText(sampleRows()));
}

struct ParseCase {
  std::string label;
  std::string text;
  std::vector<ItemListRow> rows;
};

class ParseListFileTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseListFileTest, KeepsOnlyFourPartLines) {
  EXPECT_EQ(parseListFile(GetParam().text), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseListFileTest,
    ::testing::Values(
        ParseCase{
            "columns_from_file_order", "N||7||3.5||http://a\r\n", {{"N", "3.5", "http://a", "7"}}},
        ParseCase{"three_parts_skipped",
                  "N||7||3.5\r\nM||8||1||http://b\r\n",
                  {{"M", "1", "http://b", "8"}}},
        ParseCase{"five_parts_skipped",
                  "N||7||3.5||http://a||extra\r\nM||8||1||http://b",
                  {{"M", "1", "http://b", "8"}}},
        ParseCase{"name_holding_separator_dropped", "A||B||7||1||http://a\r\n", {}},
        ParseCase{"final_empty_line_and_blank_lines_skipped",
                  "\r\nA||1||2||3\r\n\r\n",
                  {{"A", "2", "3", "1"}}},
        ParseCase{"last_line_without_line_end", "A||1||2||3", {{"A", "2", "3", "1"}}},
        ParseCase{"line_feed_only_lines",
                  "A||1||2||3\nB||4||5||6\n",
                  {{"A", "2", "3", "1"}, {"B", "5", "6", "4"}}},
        ParseCase{"empty_fields_kept", "||||||\r\n", {{"", "", "", ""}}},
        ParseCase{"single_bar_stays_in_field", "A|B||1||2||3", {{"A|B", "2", "3", "1"}}}),
    testing_support::CaseName());

TEST(ListFileTest, ImportOfMissingFileSaysWhy) {
  TempDir dir;
  const ListFileResult result = importListFile(dir.path / "missing.txt");
  EXPECT_FALSE(result.ok);
  EXPECT_NE(gbkToUtf8(result.error).find("missing.txt"), std::string::npos)
      << gbkToUtf8(result.error);
  EXPECT_TRUE(result.rows.empty());
}

TEST(ListFileTest, ImportOfFolderFails) {
  TempDir dir;
  EXPECT_FALSE(importListFile(dir.path).ok);
}

TEST(ListFileTest, FailedExportSaysWhyAndLeavesTheOldFile) {
  TempDir dir;
  const std::filesystem::path missingFolder = dir.path / "no-such-folder" / "list.txt";
  const ListFileResult result = exportListFile(missingFolder, sampleRows());
  EXPECT_FALSE(result.ok);
  EXPECT_NE(gbkToUtf8(result.error).find("list.txt"), std::string::npos);

  // A target that is a folder cannot be replaced: the folder stays, and no
  // temporary file is left beside it.
  const std::filesystem::path folder = dir.path / "taken";
  std::filesystem::create_directories(folder / "inside");
  EXPECT_FALSE(exportListFile(folder, sampleRows()).ok);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path))
    ++entries;
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace tessaly
