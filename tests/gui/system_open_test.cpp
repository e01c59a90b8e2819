/*
 * Triggers the entries of the 列表菜单 menu and the guide button, then checks what reaches the
 * system's openers. SystemOpenTest holds an OpenedUrls, and the tests read what was opened from
 * its urls(). NoOpenerTest empties PATH to check the messages shown when nothing can open a link
 * or a spreadsheet, and to check that the written temp.xls is removed.
 */
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTableView>

#include "app/main_window.h"
#include "gui/opened_urls.h"
#include "gui/window_fixture.h"

namespace tessaly::gui_test {
namespace {

// The commands that hand an address or a file to the system's openers.
class ListMenuTest : public WindowTest {
 protected:
  void trigger(const char* entry) {
    auto* menu = control<QMenu>("列表菜单");
    ASSERT_NE(menu, nullptr);
    // Every action with the matching text is triggered; found only makes sure at least one exists.
    bool found = false;
    for (QAction* action : menu->actions()) {
      if (action->text() != qs(entry)) continue;
      found = true;
      action->trigger();
    }
    EXPECT_TRUE(found) << entry;
  }
};

class SystemOpenTest : public ListMenuTest {
 protected:
  OpenedUrls m_opened;
};

#ifndef _WIN32
// No opener at all: no program on the search path, and no handler. (Windows
// opens through the shell, which no search path takes away.)
class NoOpenerTest : public ListMenuTest {
 protected:
  void SetUp() override {
    ListMenuTest::SetUp();
    // PATH is saved after the base SetUp and restored before the base TearDown, so the window
    // never starts or ends with an empty search path.
    m_path = qgetenv("PATH");
    qputenv("PATH", "");
  }
  void TearDown() override {
    qputenv("PATH", m_path);
    ListMenuTest::TearDown();
  }

 private:
  QByteArray m_path;
};

TEST_F(NoOpenerTest, SpreadsheetNothingOpensIsRemovedAndTheUserTold) {
  clickToolbar(2);
  window().itemList().append({"A", "1", "http://x.localhost/1", "1"});
  trigger(kOpenListEntry);
  EXPECT_TRUE(waitFor(
      [&] { return m_answerer.sawText(qs("没有找到能打开表格文件的程序，宝贝列表未能打开。")); }));
  EXPECT_FALSE(std::filesystem::exists(home() / "temp.xls"));
}

TEST_F(NoOpenerTest, LinkNothingOpensIsToldToTheUser) {
  clickToolbar(2);
  window().itemList().append({"A", "1", "http://x.localhost/1", "1"});
  auto* list = control<QTableView>("超级列表框1");
  // The appended row has to show in the view's model before it can be made current.
  ASSERT_TRUE(waitFor([&] { return list->model()->rowCount() == 1; }));
  list->setCurrentIndex(list->model()->index(0, 0));
  trigger(kOpenLinkEntry);
  EXPECT_TRUE(waitFor(
      [&] { return m_answerer.sawText(qs("没有找到能打开网页的浏览器，宝贝链接未能打开。")); }));
}
#endif

TEST_F(SystemOpenTest, ItemLinkOpensTheCurrentRowsAddressOnly) {
  clickToolbar(2);
  window().itemList().append({"A", "1", "http://x.localhost/1", "1"});
  window().itemList().append({"B", "2", "http://x.localhost/2", "2"});
  auto* list = control<QTableView>("超级列表框1");
  ASSERT_TRUE(waitFor([&] { return list->model()->rowCount() == 2; }));

  // No row has been made current yet, so the link command must open nothing.
  trigger(kOpenLinkEntry);
  EXPECT_TRUE(m_opened.urls().empty()) << "no current row, nothing to open";

  list->setCurrentIndex(list->model()->index(1, 0));
  trigger(kOpenLinkEntry);
  ASSERT_EQ(m_opened.urls().size(), 1u);
  EXPECT_EQ(m_opened.urls()[0], QUrl(qs("http://x.localhost/2")));
}

TEST_F(SystemOpenTest, SpreadsheetCommandOpensTheWrittenWorkbook) {
  clickToolbar(2);
  window().itemList().append({"A", "1", "http://x.localhost/1", "1"});

  trigger(kOpenListEntry);

  ASSERT_EQ(m_opened.urls().size(), 1u);
  const QUrl opened = m_opened.urls()[0];
  ASSERT_TRUE(opened.isLocalFile()) << opened.toString().toStdString();
  const QFileInfo workbook(opened.toLocalFile());
  EXPECT_TRUE(workbook.isFile());
  // A non-empty file confirms the workbook was written before it was handed over.
  EXPECT_GT(workbook.size(), 0);
  EXPECT_EQ(workbook.suffix(), qs("xls"));
}

TEST_F(SystemOpenTest, GuideOpensTheMakersHelpPage) {
  clickToolbar(1);
  click("按钮2");
  ASSERT_EQ(m_opened.urls().size(), 1u);
  // The expected address is built from the sandbox's maker host name.
  EXPECT_EQ(
      m_opened.urls()[0],
      QUrl(QString::fromStdString("http://" + sandbox().hostName("maker") + "/vantorhelp.html")));
}

}  // namespace
}  // namespace tessaly::gui_test
