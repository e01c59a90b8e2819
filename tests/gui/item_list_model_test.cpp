#include "app/item_list_model.h"

#include <functional>
#include <thread>

#include "app/qt_text.h"
#include "gui/window_fixture.h"
#include "support/case_name.h"

namespace tessaly::gui_test {
namespace {

std::vector<std::string> shownIds(const ItemListModel& model) {
  std::vector<std::string> ids;
  for (int r = 0; r < model.rowCount(); ++r)
    ids.push_back(model.index(r, 3).data().toString().toStdString());
  return ids;
}

std::vector<std::string> listIds(const ItemList& list) {
  std::vector<std::string> ids;
  for (const ItemListRow& row : list.rows()) ids.push_back(row.id);
  return ids;
}

ItemListRow row(int id) {
  return {"n" + std::to_string(id), "1", "http://x/" + std::to_string(id), std::to_string(id)};
}

struct ChangeCase {
  const char* label;
  std::function<void(ItemList&)> change;  // made on another thread
};

class ItemListModelTest : public ::testing::TestWithParam<ChangeCase> {};

// Changes made by another thread in quick succession reach the view in one
// batch; the view must end up showing exactly the list.
TEST_P(ItemListModelTest, BatchedChangesLeaveTheViewEqualToTheList) {
  ItemList list;
  for (int id = 1; id <= 3; ++id) list.append(row(id));
  ItemListModel model(list);
  std::thread([&] { GetParam().change(list); }).join();

  const std::vector<std::string> expected = listIds(list);
  EXPECT_TRUE(waitFor([&] { return shownIds(model) == expected; }))
      << shownIds(model).size() << " rows shown, " << expected.size() << " in the list";
}

const ChangeCase kChanges[] = {
    {"appends_between_removals",
     [](ItemList& list) {
       for (int id = 4; id <= 8; ++id) list.append(row(id));
       list.removeAt(2);
       list.removeAt(0);
       list.append(row(9));
       list.removeAt(5);
       list.append(row(10));
     }},
    {"clear_then_appends",
     [](ItemList& list) {
       list.append(row(4));
       list.clear();
       for (int id = 5; id <= 7; ++id) list.append(row(id));
     }},
    {"replace_then_changes",
     [](ItemList& list) {
       list.replaceAll({row(20), row(21), row(22)});
       list.append(row(23));
       list.removeAt(1);
     }},
};

INSTANTIATE_TEST_SUITE_P(Changes, ItemListModelTest, ::testing::ValuesIn(kChanges),
                         testing_support::CaseName());

std::vector<std::string> markedIds(const ItemListModel& model) {
  std::vector<std::string> ids;
  for (const ItemListRow& marked : model.failedRows()) ids.push_back(marked.id);
  return ids;
}

// A failure at `where`, and the tool tip that names it.
Failure failureAt(const char* where) { return {FailureKind::timedOut, where}; }
QString tipOf(const char* where) { return fromGbk(chineseFailureText(failureAt(where))); }

// A run's end marks the rows that failed and clears those it copied that
// did not; rows it did not copy keep what an earlier run left them.
TEST(ItemListModelMarksTest, ALaterRunClearsOnlyTheRowsItCopied) {
  ItemList list;
  for (int id = 1; id <= 4; ++id) list.append(row(id));
  list.append(row(2));  // a duplicate
  ItemListModel model(list);

  model.markRunFailures(list.rows(),
                        {{row(2), "", {failureAt("a")}}, {row(3), "", {failureAt("b")}}});
  EXPECT_EQ(markedIds(model), (std::vector<std::string>{"2", "3", "2"}));
  EXPECT_EQ(model.index(1, 3).data(Qt::ToolTipRole).toString(), tipOf("a"));
  EXPECT_EQ(model.index(4, 3).data(Qt::ToolTipRole).toString(), tipOf("a"));

  // A retry of row 2 alone that succeeds; then one of row 3 that fails anew.
  model.markRunFailures({row(2)}, {});
  EXPECT_EQ(markedIds(model), (std::vector<std::string>{"3"}));
  model.markRunFailures({row(3)}, {{row(3), "", {failureAt("c")}}, {row(3), "", {failureAt("d")}}});
  EXPECT_EQ(model.index(2, 3).data(Qt::ToolTipRole).toString(),
            tipOf("c") + QLatin1Char('\n') + tipOf("d"));
  EXPECT_TRUE(model.index(0, 3).data(Qt::ToolTipRole).isNull());
  EXPECT_EQ(model.index(0, 0).data(Qt::ToolTipRole).toString(), qs("n1"));
  EXPECT_TRUE(model.hasFailedRows());
}

}  // namespace
}  // namespace tessaly::gui_test
