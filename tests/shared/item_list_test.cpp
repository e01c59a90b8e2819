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
  EXPECT_EQ(changes, (std::vector<Kind>{Kind::Appended, Kind::Appended, Kind::Appended,
                                        Kind::Removed, Kind::Cleared}));
}

}  // namespace
}  // namespace tessaly
