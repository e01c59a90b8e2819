/*
 * Tests the list commands on the collection page through the main window: exporting and importing
 * the item list through file dialogs, clearing it, deleting the selected row, copying a row's
 * address or name from the list menu, and keeping the count label in step. Each test starts on the
 * single-item page. Rows go in through window().itemList() and are checked through the view's
 * model. m_answerer from the fixture is told how to answer a file dialog before the click that
 * opens one, and it records every message box shown. After each change the tests poll the view
 * with waitFor instead of reading it at once.
 */
#include <QAbstractItemModel>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <thread>

#include "gui/window_fixture.h"
#include "text/code_page.h"

namespace tessaly::gui_test {
namespace {

class ListCommandsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Toolbar button 2 opens the collection page in single-item mode, where the list, its buttons
    // and its menu are.
    clickToolbar(2);
  }
  QTableView* list() { return control<QTableView>("超级列表框1"); }
  QString count() { return control<QLabel>("透明标签4")->text(); }
  // Appends each row to the window's list, then requires the view to show exactly that many rows.
  // This assumes the list starts empty, and a failed assertion ends only this helper, not the
  // test.
  void addRows(const std::vector<ItemListRow>& rows) {
    for (const ItemListRow& row : rows) window().itemList().append(row);
    ASSERT_TRUE(
        waitFor([&] { return list()->model()->rowCount() == static_cast<int>(rows.size()); }));
  }
  // Column `column` of every row the view shows, as UTF-8.
  std::vector<std::string> shown(int column) {
    std::vector<std::string> texts;
    const QAbstractItemModel* model = list()->model();
    for (int r = 0; r < model->rowCount(); ++r)
      texts.push_back(model->index(r, column).data().toString().toStdString());
    return texts;
  }
  // True once the answerer has seen a message box whose text contains this UTF-8 text, after
  // conversion by qs.
  bool waitForBox(const char* text) {
    return waitFor([&] { return m_answerer.sawText(qs(text)); });
  }
};

TEST_F(ListCommandsTest, ExportThenImportThroughTheDialogsGivesTheSameRows) {
  // The names go into the list as GBK bytes; shown(0) later gives them back as UTF-8, so the view
  // decodes them.
  addRows({{utf8ToGbk("红色连衣裙"), "128.00", "http://item.localhost/item.htm?id=11", "11"},
           {utf8ToGbk("保温杯"), "", "http://item.localhost/item.htm?id=12", "12"}});
  const std::filesystem::path file = home() / "list.txt";
  // The dialog's answer is set before 按钮8 (export) opens the dialog.
  m_answerer.answerFileDialog(QString::fromStdString(file.string()));
  click("按钮8");
  ASSERT_TRUE(waitForBox("宝贝列表已经成功导出！"));
  EXPECT_EQ(m_answerer.boxes().back().title, QString());
  // Each row is written as name||id||price||address with CRLF endings. This order differs from the
  // row's own order, and an empty price leaves four bars in a row.
  EXPECT_EQ(readFileUtf8(file),
            "红色连衣裙||11||128.00||http://item.localhost/item.htm?id=11\r\n"
            "保温杯||12||||http://item.localhost/item.htm?id=12\r\n");

  // 按钮7 clears the list; the count must reach 0 before the import so that the import's 2 is not
  // left over from before.
  click("按钮7");
  ASSERT_TRUE(waitFor([&] { return list()->model()->rowCount() == 0 && count() == qs("0"); }));

  m_answerer.answerFileDialog(QString::fromStdString(file.string()));
  // 添加到列表1 imports the rows from the chosen file.
  click("添加到列表1");
  ASSERT_TRUE(waitForBox("已经成功导入宝贝列表！"));
  EXPECT_EQ(m_answerer.boxes().back().title, qs("温馨提示："));
  ASSERT_TRUE(waitFor([&] { return list()->model()->rowCount() == 2 && count() == qs("2"); }));
  EXPECT_EQ(shown(0), (std::vector<std::string>{"红色连衣裙", "保温杯"}));
  EXPECT_EQ(shown(1), (std::vector<std::string>{"128.00", ""}));
  EXPECT_EQ(shown(2), (std::vector<std::string>{"http://item.localhost/item.htm?id=11",
                                                "http://item.localhost/item.htm?id=12"}));
  EXPECT_EQ(shown(3), (std::vector<std::string>{"11", "12"}));
  // One dialog was answered for the export and one for the import.
  EXPECT_EQ(m_answerer.fileDialogsAnswered(), 2u);
}

TEST_F(ListCommandsTest, ExportOfAnEmptyListOpensNoDialog) {
  // With no rows, the export asks for no file; the short wait gives a dialog or box time to appear
  // if one would.
  click("按钮8");
  QTest::qWait(100);
  EXPECT_EQ(m_answerer.fileDialogsAnswered(), 0u);
  EXPECT_TRUE(m_answerer.boxes().empty());
}

TEST_F(ListCommandsTest, CancelledImportKeepsTheList) {
  addRows({{"a", "1", "http://x/1", "1"}});
  // std::nullopt answers the dialog as cancelled.
  m_answerer.answerFileDialog(std::nullopt);
  click("添加到列表1");
  QTest::qWait(100);
  EXPECT_EQ(m_answerer.fileDialogsAnswered(), 1u);
  EXPECT_EQ(list()->model()->rowCount(), 1);
  EXPECT_TRUE(m_answerer.boxes().empty());
}

// The count label shows the rows the list holds, whatever count a reader
// reported last (readers report out of order).
TEST_F(ListCommandsTest, CountLabelFollowsTheRowsEvenWithoutAReport) {
  // Thirty rows are appended from another thread in one burst; the label must still reach 30 by
  // following the list's rows.
  std::thread([&] {
    for (int id = 1; id <= 30; ++id)
      window().itemList().append({"n", "1", "http://x/", std::to_string(id)});
  }).join();
  EXPECT_TRUE(waitFor([&] { return count() == qs("30"); })) << count().toStdString();
  click("按钮7");
  EXPECT_TRUE(waitFor([&] { return count() == qs("0"); })) << count().toStdString();
}

// The button and the menu entry remove the selected row, not the topmost
// row that shares its name.
TEST_F(ListCommandsTest, DeleteRemovesTheSelectedRowAmongSharedNames) {
  // Rows 0 and 2 have names that differ only in case, and rows 1 and 3 share the name B. Selecting
  // row 2 (id 3) must remove id 3, leaving ids 1, 2 and 4. Selecting row 2 again (now id 4) must
  // remove id 4, not the earlier B with id 2.
  addRows({{"A", "1", "http://x/1", "1"},
           {"B", "2", "http://x/2", "2"},
           {"a", "3", "http://x/3", "3"},
           {"B", "4", "http://x/4", "4"}});
  list()->selectRow(2);
  click("按钮6");
  ASSERT_TRUE(waitFor([&] { return list()->model()->rowCount() == 3 && count() == qs("3"); }));
  EXPECT_EQ(shown(3), (std::vector<std::string>{"1", "2", "4"}));

  list()->selectRow(2);
  // The entry is found by its text and triggered directly, without opening the menu.
  for (QAction* action : control<QMenu>("列表菜单")->actions()) {
    if (action->text() == qs("删除选中宝贝")) action->trigger();
  }
  ASSERT_TRUE(waitFor([&] { return list()->model()->rowCount() == 2 && count() == qs("2"); }));
  EXPECT_EQ(shown(3), (std::vector<std::string>{"1", "2"}));
}

TEST_F(ListCommandsTest, MenuCopiesAddressAndNameOfTheCurrentRow) {
  addRows({{"A", "1", "http://x/1", "1"}, {"B", "2", "http://x/2", "2"}});
  auto* menu = control<QMenu>("列表菜单");
  ASSERT_NE(menu, nullptr);
  const auto trigger = [&](const char* entry) {
    for (QAction* action : menu->actions()) {
      if (action->text() == qs(entry)) action->trigger();
    }
    return QGuiApplication::clipboard()->text();
  };
  // The clipboard is seeded first, so the check can see that the entry, with no current row,
  // leaves it empty.
  QGuiApplication::clipboard()->setText(qs("before"));
  EXPECT_EQ(trigger("复制宝贝地址"), QString()) << "no current row";

  // The entries follow the current index, which is set here without a selection.
  list()->setCurrentIndex(list()->model()->index(1, 0));
  EXPECT_EQ(trigger("复制宝贝地址"), qs("http://x/2"));
  EXPECT_EQ(trigger("复制宝贝名称"), qs("B"));
}

}  // namespace
}  // namespace tessaly::gui_test
