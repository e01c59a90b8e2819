/*
 * Tests that ItemList keeps rows in the order they were appended, keeps equal rows twice, and does
 * nothing for out-of-range reads and removals. The listener hears one change for each append,
 * removal or clear that takes effect. The second test follows appendNew, which refuses a row whose
 * id the list already holds, through append, removeAt, replaceAll and clear.
 */
#include "shared/item_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessaly {
namespace {

TEST(ItemListTest, RowsKeepOrderAndDuplicatesAndReportChanges) {
  ItemList list;
  std::vector<ItemListChange::Kind> changes;
  list.setListener([&](const ItemListChange& change) { changes.push_back(change.kind); });

  const ItemListRow row{"name", "9.90", "http://item/1", "1"};
  list.append(row);
  list.append(row);
  list.append({"other", "", "http://item/2", "2"});
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list.row(1), row);
  EXPECT_FALSE(list.row(3).has_value());

  list.removeAt(0);
  list.removeAt(7);  // out of range: nothing happens, nothing is reported
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(list.row(1)->id, "2");

  list.clear();
  EXPECT_EQ(list.size(), 0u);
  using Kind = ItemListChange::Kind;
  // Five changes for five calls that took effect: the removal at 7 adds none, and clear reports
  // once rather than once per row.
  EXPECT_EQ(changes, (std::vector<Kind>{Kind::appended, Kind::appended, Kind::appended,
                                        Kind::removed, Kind::cleared}));
}

// appendNew knows the ids of the list as every other change leaves it.
TEST(ItemListTest, AppendNewLeavesOutIdsTheListHolds) {
  ItemList list;
  std::size_t appended = 0;
  list.setListener([&](const ItemListChange& change) {
    appended += change.kind == ItemListChange::Kind::appended ? 1 : 0;
  });
  EXPECT_TRUE(list.appendNew({"a", "", "u", "1"}));
  EXPECT_FALSE(list.appendNew({"a again", "", "u", "1"}));
  list.append({"b", "", "u", "2"});
  list.append({"b twice", "", "u", "2"});  // append itself never refuses
  EXPECT_FALSE(list.appendNew({"b", "", "u", "2"}));
  list.removeAt(1);
  EXPECT_FALSE(list.appendNew({"b", "", "u", "2"}));  // one row of id 2 is left
  list.removeAt(1);
  EXPECT_TRUE(list.appendNew({"b", "", "u", "2"}));
  list.replaceAll({{"c", "", "u", "3"}});
  // replaceAll dropped id 1 along with the other rows, so id 1 is new again.
  EXPECT_TRUE(list.appendNew({"a", "", "u", "1"}));
  EXPECT_FALSE(list.appendNew({"c", "", "u", "3"}));
  list.clear();
  EXPECT_TRUE(list.appendNew({"c", "", "u", "3"}));
  EXPECT_EQ(list.size(), 1u);
  // Two append calls and four accepted appendNew calls make six; refused appendNew calls and
  // replaceAll add no appended change.
  EXPECT_EQ(appended, 6u);
}

}  // namespace
}  // namespace tessaly
