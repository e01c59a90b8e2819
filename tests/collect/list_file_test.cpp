/*
 * Tests the list file: the text form of item rows, writing it to disk, parsing it back, and the
 * texts that name refused lines. A line holds name, id, price and address joined by "||" and ends
 * with CR LF. Parsing keeps lines of exactly four parts whose id is all digits. Every other
 * non-blank line is recorded by line number, part count and the text standing where the id would
 * be. Disk tests use a fresh temporary folder per test and compare both the rows read back and the
 * file's exact bytes.
 */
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

// GBK names, a name holding a single bar, an empty price, a price with leading zeros and an
// address with a query string, all of which must survive a round trip unchanged.
std::vector<ItemListRow> sampleRows() {
  return {{gbk("儿童雨靴 粉色"), "59.00", "http://item.test/item.htm?id=1", "1"},
          {"Plain | Shirt", "", "http://item.test/item.htm?id=2", "2"},
          {gbk("東億淺"), "007.10", "http://item.test/item.htm?id=3&x=1", "3"}};
}

struct TempDir {
  TempDir() {
    // The seed and the test name make the folder unique to this run and test; it is emptied first
    // and removed at the end.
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
  // Binary mode keeps the CR LF line ends as written, so the file can be compared byte for byte.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ListFileTest, TextPutsTheIdSecondAndEndsEveryLine) {
  const std::vector<ItemListRow> rows = {{"A", "1.00", "http://i/1", "11"},
                                         {"B", "", "http://i/2", "22"}};
  // An empty price still leaves its two separators, giving "||||" between id and address, and the
  // last line is ended too.
  EXPECT_EQ(listFileText(rows), "A||11||1.00||http://i/1\r\nB||22||||http://i/2\r\n");
}

TEST(ListFileTest, TextIsTrimmedAtBothEnds) {
  // The blank and the two bytes before "Lead" are dropped from the name.
  const std::vector<ItemListRow> rows = {{" \xA1\xA1Lead", "1", "a", "9"}};
  EXPECT_EQ(listFileText(rows), "Lead||9||1||a\r\n");
}

TEST(ListFileTest, ExportThenImportGivesTheSameRows) {
  TempDir dir;
  const std::filesystem::path file = dir.path / "list.txt";
  ASSERT_TRUE(exportListFile(file, sampleRows()).ok());
  const Result<ListFileRows> imported = importListFile(file);
  ASSERT_TRUE(imported.ok()) << imported.failure().detail;
  EXPECT_EQ(imported->rows, sampleRows());
  // The exported bytes are exactly what listFileText gives for the same rows.
  EXPECT_EQ(readFile(file), listFileText(sampleRows()));
}

struct ParseCase {
  std::string label;
  std::string text;
  std::vector<ItemListRow> rows;
  // Each refused entry is a line number counted from 1, the number of parts, and the text between
  // the first part and the last two.
  std::vector<RefusedListLine> refused{};
};

class ParseListFileTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseListFileTest, KeepsFourPartLinesWithDigitIdsAndRefusesTheRestByLine) {
  const ListFileRows read = parseListFile(GetParam().text);
  EXPECT_EQ(read.rows, GetParam().rows);
  EXPECT_EQ(read.refused, GetParam().refused);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseListFileTest,
    ::testing::Values(
        ParseCase{
            "columns_from_file_order", "N||7||3.5||http://a\r\n", {{"N", "3.5", "http://a", "7"}}},
        ParseCase{"three_parts_refused",
                  "N||7||3.5\r\nM||8||1||http://b\r\n",
                  {{"M", "1", "http://b", "8"}},
                  {{1, 3, ""}}},
        ParseCase{"five_parts_refused_with_what_lies_between_name_and_price",
                  "N||7||3.5||http://a||extra\r\nM||8||1||http://b",
                  {{"M", "1", "http://b", "8"}},
                  {{1, 5, "7||3.5"}}},
        ParseCase{"id_holding_separator_named_whole",
                  "A||1||2||3\r\nN||12||34||5.00||http://a\r\n",
                  {{"A", "2", "3", "1"}},
                  {{2, 5, "12||34"}}},
        ParseCase{
            "name_holding_separator_refused", "A||B||7||1||http://a\r\n", {}, {{1, 5, "B||7"}}},
        ParseCase{"id_with_ampersand", "N||12&x=1||5||a\r\n", {}, {{1, 4, "12&x=1"}}},
        ParseCase{"id_with_hash", "N||12#3||5||a\r\n", {}, {{1, 4, "12#3"}}},
        ParseCase{"id_with_blank", "N|| 12||5||a\r\n", {}, {{1, 4, " 12"}}},
        ParseCase{"id_of_full_width_digits",
                  "N||\xA3\xB1\xA3\xB2||5||a",
                  {},
                  {{1, 4, "\xA3\xB1\xA3\xB2"}}},
        ParseCase{"empty_id_refused", "||||||\r\n", {}, {{1, 4, ""}}},
        ParseCase{"line_numbers_count_blank_lines",
                  "\r\nA||1||2||3\r\n\r\nB||x||2||3\r\nC||3||2||3",
                  {{"A", "2", "3", "1"}, {"C", "2", "3", "3"}},
                  {{4, 4, "x"}}},
        ParseCase{"final_empty_line_and_blank_lines_skipped",
                  "\r\nA||1||2||3\r\n  \r\n\xA1\xA1\r\n",
                  {{"A", "2", "3", "1"}}},
        ParseCase{"last_line_without_line_end", "A||1||2||3", {{"A", "2", "3", "1"}}},
        ParseCase{"line_feed_only_lines",
                  "A||1||2||3\nB||4||5||6\n",
                  {{"A", "2", "3", "1"}, {"B", "5", "6", "4"}}},
        ParseCase{"empty_fields_other_than_the_id_kept", "||1||||\r\n", {{"", "", "", "1"}}},
        ParseCase{"single_bar_stays_in_field", "A|B||1||2||3", {{"A|B", "2", "3", "1"}}}),
    testing_support::CaseName());

TEST(ListFileTest, RefusedLinesAreNamedByNumberAndIdUpToALimit) {
  const std::vector<RefusedListLine> refused = {{3, 5, "12||34"}, {7, 2, ""}, {9, 4, "x"}};
  EXPECT_EQ(refusedListLineTexts(refused, 5),
            (std::vector<std::string>{gbk("第3行：宝贝ID“12||34”不是数字"),
                                      gbk("第7行：不是“名称||ID||价格||地址”四项"),
                                      gbk("第9行：宝贝ID“x”不是数字")}));
  // With a limit of 1 the first line is named and the other two are counted in one closing text.
  EXPECT_EQ(refusedListLineTexts(refused, 1),
            (std::vector<std::string>{gbk("第3行：宝贝ID“12||34”不是数字"),
                                      gbk("另有 2 行同样没有导入")}));
  EXPECT_TRUE(refusedListLineTexts({}, 5).empty());
}

// Ids that are not digits were once dropped without a word when the list
// was read back; now every other row comes back and each of them is named.
TEST(ListFileTest, ReadingBackKeepsEveryGoodRowAndNamesEachRefusedId) {
  TempDir dir;
  const std::filesystem::path file = dir.path / "list.txt";
  // Ids holding "||", "&" or "#" are written as they are; the export still succeeds.
  const std::vector<ItemListRow> written = {{"A", "2", "http://i/1", "1"},
                                            {"B", "5", "http://i/2", "12||34"},
                                            {"C", "1", "http://i/3", "3&num_iid=9"},
                                            {"D", "1", "http://i/4", "4"},
                                            {"E", "1", "http://i/5", "5#x"}};
  ASSERT_TRUE(exportListFile(file, written).ok());
  const Result<ListFileRows> imported = importListFile(file);
  ASSERT_TRUE(imported.ok()) << imported.failure().detail;
  // Only A and D come back. B's id holds the separator, so its line has five parts; C and E come
  // back as four-part lines with non-digit ids.
  EXPECT_EQ(imported->rows, (std::vector<ItemListRow>{written[0], written[3]}));
  EXPECT_EQ(imported->refused,
            (std::vector<RefusedListLine>{{2, 5, "12||34"}, {3, 4, "3&num_iid=9"}, {5, 4, "5#x"}}));
}

TEST(ListFileTest, ImportOfMissingFileSaysWhy) {
  TempDir dir;
  const Result<ListFileRows> result = importListFile(dir.path / "missing.txt");
  EXPECT_FALSE(result.ok());
  // The detail is GBK, so it is converted before the file name is searched for.
  EXPECT_NE(gbkToUtf8(result.failure().detail).find("missing.txt"), std::string::npos)
      << gbkToUtf8(result.failure().detail);
}

TEST(ListFileTest, ImportOfFolderFails) {
  TempDir dir;
  // A folder path cannot be read as a list file.
  EXPECT_FALSE(importListFile(dir.path).ok());
}

TEST(ListFileTest, FailedExportSaysWhyAndLeavesTheOldFile) {
  TempDir dir;
  const std::filesystem::path missingFolder = dir.path / "no-such-folder" / "list.txt";
  const Result<void> result = exportListFile(missingFolder, sampleRows());
  EXPECT_FALSE(result.ok());
  // The failure detail names the target file.
  EXPECT_NE(gbkToUtf8(result.failure().detail).find("list.txt"), std::string::npos);

  // A target that is a folder cannot be replaced: the folder stays, and no
  // temporary file is left beside it.
  const std::filesystem::path folder = dir.path / "taken";
  std::filesystem::create_directories(folder / "inside");
  EXPECT_FALSE(exportListFile(folder, sampleRows()).ok());
  EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
  // Only the "taken" folder may remain in the test folder, so a count of 1 shows no stray file was
  // created.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path))
    ++entries;
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace tessaly
