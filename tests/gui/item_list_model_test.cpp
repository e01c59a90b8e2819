#include "app/item_list_model.h"

#include <functional>
#include <thread>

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

}  // namespace
}  // namespace tessaly::gui_test
