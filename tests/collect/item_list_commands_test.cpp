/*
 * Tests the commands behind the collected item list: deleting selected rows, reading a row's name
 * and address, choosing the example address for a collection mode, and exporting, importing and
 * writing a spreadsheet. Each fixture test builds ItemListCommands over a shared ItemList, a
 * RecordingFrontEnd that keeps every message and item count it is given, a HostConfig and a
 * per-test folder. It then checks the list, the return value and what the front end recorded.
 * Importing replaces the list and reports refused and repeated rows in a single message.
 */
#include "collect/item_list_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "collect/list_file.h"
#include "collect/spreadsheet_file.h"
#include "collect_fakes.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

using testing_support::gbk;
using testing_support::RecordingFrontEnd;

// Collects row names in list order, so a test can compare the whole list with one expected vector.
std::vector<std::string> namesOf(const ItemList& list) {
  std::vector<std::string> names;
  for (const ItemListRow& row : list.rows()) names.push_back(row.name);
  return names;
}

// Rows are given as name and id; names repeat, ids tell the rows apart.
struct DeleteCase {
  std::string label;
  std::vector<std::pair<std::string, std::string>> rows;
  // Indexes into rows as they stand before any deletion; they may repeat, come unsorted or lie
  // past the end.
  std::vector<std::size_t> selected;
  // Ids left after the deletion, in list order.
  std::vector<std::string> remainingIds;
};

class DeleteRowsTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteRowsTest, RemovesExactlyTheSelectedRows) {
  const DeleteCase& c = GetParam();
  ItemList list;
  // Rows are name, price, address, id; price and address stay empty because only ids are compared.
  for (const auto& [name, id] : c.rows) list.append({name, "", "", id});
  deleteSelectedRowsOf(list, c.selected);
  std::vector<std::string> ids;
  for (const ItemListRow& row : list.rows()) ids.push_back(row.id);
  EXPECT_EQ(ids, c.remainingIds);
}

// Ids show which row went. In "second_of_two_same_names" index 3 removes id 4, not the earlier
// "dup" with id 2, so deletion goes by position and not by name. In
// "several_rows_indexes_shift_safely" indexes 0, 2 and 3 of a, b, c, d all name the original rows,
// leaving only id 2, so removing one row must not shift the meaning of the next index.
INSTANTIATE_TEST_SUITE_P(
    Selections, DeleteRowsTest,
    ::testing::Values(
        DeleteCase{"one_row", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {1}, {"1", "3"}},
        DeleteCase{"second_of_two_same_names_deletes_the_second",
                   {{"x", "1"}, {"dup", "2"}, {"y", "3"}, {"dup", "4"}},
                   {3},
                   {"1", "2", "3"}},
        DeleteCase{
            "same_name_in_other_letter_case_stays", {{"Boots", "1"}, {"BOOTS", "2"}}, {1}, {"1"}},
        DeleteCase{"several_rows_indexes_shift_safely",
                   {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}},
                   {0, 2, 3},
                   {"2"}},
        DeleteCase{"selection_in_any_order_and_repeated",
                   {{"a", "1"}, {"b", "2"}, {"c", "3"}},
                   {2, 0, 2},
                   {"2"}},
        DeleteCase{"both_rows_of_a_name", {{"dup", "1"}, {"m", "2"}, {"dup", "3"}}, {0, 2}, {"2"}},
        DeleteCase{"nothing_selected", {{"a", "1"}}, {}, {"1"}},
        DeleteCase{"index_beyond_list_ignored", {{"a", "1"}}, {5}, {"1"}}),
    testing_support::CaseName());

struct CommandsFixture : ::testing::Test {
  CommandsFixture() {
    // The shop example address is built on this host, as ExampleAddressFitsTheMode expects.
    hosts.exampleShop = "shop9.test:8123";
    // The folder is named after the running test, so tests share no files; it is emptied first so
    // files from an earlier run cannot change a result.
    folder = std::filesystem::temp_directory_path() /
             ("tessaly-commands-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Two rows, A with id 1 and B with id 2, each with its own address, are present in every test
    // unless it clears or replaces them.
    list.append({"A", "1", "http://i/1", "1"});
    list.append({"B", "2", "http://i/2", "2"});
  }
  // Removes the folder and everything written into it.
  ~CommandsFixture() override { std::filesystem::remove_all(folder); }

  ItemList list;
  RecordingFrontEnd frontEnd;
  HostConfig hosts;
  std::filesystem::path folder;
};

TEST_F(CommandsFixture, CopyAddressAndNameOfTheCurrentRow) {
  ItemListCommands commands(list, frontEnd, hosts, folder);
  EXPECT_EQ(commands.itemAddress(1), "http://i/2");
  EXPECT_EQ(commands.itemName(0), "A");
  // No current row, or an index past the end (7 with two rows), gives an empty text rather than
  // failing.
  EXPECT_EQ(commands.itemAddress(std::nullopt), "");
  EXPECT_EQ(commands.itemName(std::nullopt), "");
  EXPECT_EQ(commands.itemName(7), "");
}

// Only web addresses go to the browser; anything else the address column
// holds (an imported list can hold any text) is not handed to the system.
TEST_F(CommandsFixture, OnlyHttpAndHttpsAddressesAreOpened) {
  // Pairs of stored address and the address handed on; an empty second part means nothing is
  // opened. Surrounding blanks are dropped and the scheme's letter case does not matter, but the
  // scheme must be followed by two slashes, so "http:/one-slash" is refused.
  const std::pair<const char*, const char*> cases[] = {
      {"http://i/1", "http://i/1"},
      {" HTTPS://item.test/item.htm?id=1 ", "HTTPS://item.test/item.htm?id=1"},
      {"file:///C:/Windows/system32/calc.exe", ""},
      {"smb://host/share/x.exe", ""},
      {"C:\\Windows\\notepad.exe", ""},
      {"javascript:alert(1)", ""},
      {"http:/one-slash", ""},
      {"", ""},
  };
  ItemListCommands commands(list, frontEnd, hosts, folder);
  for (const auto& [address, opened] : cases) {
    // Each case replaces the whole list with one row, so index 0 always holds that case's address.
    list.replaceAll({{"A", "1", address, "1"}});
    EXPECT_EQ(commands.webAddress(0), opened) << address;
  }
  EXPECT_EQ(commands.webAddress(std::nullopt), "");
}

TEST_F(CommandsFixture, ClearAndDeleteSetTheCountLabel) {
  ItemListCommands commands(list, frontEnd, hosts, folder);
  // Each command reports the new row count to the front end; back() is the latest report.
  commands.deleteSelectedRows({0});
  EXPECT_EQ(frontEnd.itemCounts.back(), 1u);
  commands.clearList();
  EXPECT_EQ(list.size(), 0u);
  EXPECT_EQ(frontEnd.itemCounts.back(), 0u);
}

// Each collection page's example is an address of its own kind; a page
// without a configured example leaves the box alone.
TEST_F(CommandsFixture, ExampleAddressFitsTheMode) {
  // The item and list examples are configured here; the shop example comes from the exampleShop
  // host set by the fixture.
  hosts.exampleItem = "http://item.test/item.htm?id=5";
  hosts.exampleList = "http://shop9.test:8123/search.htm?search=y&scid=7";
  ItemListCommands commands(list, frontEnd, hosts, folder);
  testing_support::TextAddressBox box;
  // CollectMode::none gets the list example.
  const std::pair<CollectMode, const char*> cases[] = {
      {CollectMode::shop, "http://shop9.test:8123/?spm=2013.1.1000126.21.RMDUSH"},
      {CollectMode::singleItem, "http://item.test/item.htm?id=5"},
      {CollectMode::list, "http://shop9.test:8123/search.htm?search=y&scid=7"},
      {CollectMode::none, "http://shop9.test:8123/search.htm?search=y&scid=7"},
  };
  for (const auto& [mode, expected] : cases) {
    commands.putExampleAddress(box, mode);
    EXPECT_EQ(box.text(), expected) << collectModeText(mode);
  }
  // A default HostConfig with exampleShop cleared: no mode writes into the box, so text the user
  // typed survives.
  HostConfig without;
  without.exampleShop.clear();
  ItemListCommands unconfigured(list, frontEnd, without, folder);
  for (const CollectMode mode : {CollectMode::singleItem, CollectMode::list, CollectMode::shop}) {
    box.setText("typed");
    unconfigured.putExampleAddress(box, mode);
    EXPECT_EQ(box.text(), "typed");
  }
}

TEST_F(CommandsFixture, ExportAndImportReportAsTheyWent) {
  ItemListCommands commands(list, frontEnd, hosts, folder);
  // A successful export reports in one message with an empty title.
  ASSERT_TRUE(commands.exportList(folder / "list.txt"));
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].title, "");
  EXPECT_EQ(frontEnd.messages[0].text, "宝贝列表已经成功导出！");

  // Row C is added only to the list in memory, so its absence after the import shows that
  // importing replaces the list instead of adding to it.
  list.append({"C", "3", "http://i/3", "3"});
  ASSERT_TRUE(commands.importList(folder / "list.txt"));
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(frontEnd.itemCounts.back(), 2u);
  EXPECT_EQ(frontEnd.messages.back().title, "温馨提示：");
  EXPECT_EQ(frontEnd.messages.back().text, "已经成功导入宝贝列表！");
}

TEST_F(CommandsFixture, ImportListsEachIdOnceAndSaysHowManyRepeated) {
  ItemListCommands commands(list, frontEnd, hosts, folder);
  // Lines are name||id||price||address; ids 1 and 2 each appear twice, and the rows named A2 and
  // B2 are the repeats.
  std::ofstream(folder / "twice.txt", std::ios::binary)
      << "A||1||2||http://i/1\r\nB||2||3||http://i/2\r\nA2||1||2||http://i/1\r\n"
         "B2||2||3||http://i/2\r\n";
  ASSERT_TRUE(commands.importList(folder / "twice.txt"));
  // The first row of each id wins, and the success text gains a line counting the 2 repeats.
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(frontEnd.itemCounts.back(), 2u);
  EXPECT_EQ(frontEnd.messages.back().text, "已经成功导入宝贝列表！\r\n2 个重复的宝贝没有再导入。");
}

TEST_F(CommandsFixture, ImportTakesTheGoodRowsAndNamesEachRefusedLine) {
  ItemListCommands commands(list, frontEnd, hosts, folder);
  std::string text = "A||1||2||http://i/1\r\nB||12||34||5||http://i/2\r\n";
  for (int i = 0; i < 21; ++i) text += "X||x" + std::to_string(i) + "||1||http://i/x\r\n";
  text += "C||3||1||http://i/3\r\n";
  std::ofstream(folder / "odd.txt", std::ios::binary) << text;

  ASSERT_TRUE(commands.importList(folder / "odd.txt"));
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(frontEnd.itemCounts.back(), 2u);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].title, "温馨提示：");
  std::string expected =
      "导入了 2 个宝贝。以下 22 行没有导入（宝贝ID只能是数字）：\r\n"
      "第2行：宝贝ID“12||34”不是数字";
  for (int i = 0; i < 19; ++i) {
    expected += "\r\n第" + std::to_string(i + 3) + "行：宝贝ID“x" + std::to_string(i) + "”不是数字";
  }
  expected += "\r\n另有 2 行同样没有导入";
  EXPECT_EQ(frontEnd.messages[0].text, expected);
}

TEST_F(CommandsFixture, ImportOfUnreadableFileKeepsTheList) {
  ItemListCommands commands(list, frontEnd, hosts, folder);
  // A missing file makes import return false, keeps rows A and B and sends no item count, only a
  // message that names the file.
  EXPECT_FALSE(commands.importList(folder / "gone.txt"));
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"A", "B"}));
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].title, "提示");
  EXPECT_NE(frontEnd.messages[0].text.find("gone.txt"), std::string::npos);
  EXPECT_TRUE(frontEnd.itemCounts.empty());
}

TEST_F(CommandsFixture, FailedExportIsNotReportedAsSuccess) {
  ItemListCommands commands(list, frontEnd, hosts, folder);
  // The target's parent folder does not exist, so the write fails, and the single message must not
  // carry the success wording.
  EXPECT_FALSE(commands.exportList(folder / "missing" / "list.txt"));
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].text.find("成功"), std::string::npos) << frontEnd.messages[0].text;
}

TEST_F(CommandsFixture, ExportOfEmptyListDoesNothing) {
  list.clear();
  ItemListCommands commands(list, frontEnd, hosts, folder);
  // With no rows, export returns false before touching the disk or the front end.
  EXPECT_FALSE(commands.hasRows());
  EXPECT_FALSE(commands.exportList(folder / "list.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder / "list.txt"));
  EXPECT_TRUE(frontEnd.messages.empty());
}

TEST_F(CommandsFixture, SpreadsheetIsWrittenAsTempXlsInTheProgramFolder) {
  ItemListCommands commands(list, frontEnd, hosts, folder);
  // The spreadsheet always goes to temp.xls inside the folder given to the commands.
  const std::optional<std::filesystem::path> path = commands.writeSpreadsheet();
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, folder / "temp.xls");
  EXPECT_GT(std::filesystem::file_size(*path), 0u);

  // A program folder that does not exist makes the write fail with nothing returned and one
  // message.
  ItemListCommands broken(list, frontEnd, hosts, folder / "missing");
  EXPECT_FALSE(broken.writeSpreadsheet());
  EXPECT_EQ(frontEnd.messages.size(), 1u);
}

TEST_F(CommandsFixture, SpreadsheetSaysWhenRowsDoNotFit) {
  // One row more than kSpreadsheetMaxRows. The message counts 65535 rows written and 2 left out,
  // and those add up to that total, so the rows written are one fewer than kSpreadsheetMaxRows.
  std::vector<ItemListRow> rows(kSpreadsheetMaxRows + 1, ItemListRow{"n", "1", "a", "1"});
  list.replaceAll(rows);
  ItemListCommands commands(list, frontEnd, hosts, folder);
  // The write still succeeds; the overflow is only reported.
  ASSERT_TRUE(commands.writeSpreadsheet());
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].text, "表格只能容纳前 65535 个宝贝，其余 2 个宝贝没有写入表格。");
}

}  // namespace
}  // namespace tessaly
