#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTableView>

#include "gui/opened_urls.h"
#include "gui/window_fixture.h"

namespace tessaly::gui_test {
namespace {

// The commands that hand an address or a file to the system's openers.
class SystemOpenTest : public WindowTest {
 protected:
  void trigger(const char* entry) {
    auto* menu = control<QMenu>("列表菜单");
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      if (action->text() == qs(entry)) action->trigger();
    }
  }

  OpenedUrls m_opened;
};

TEST_F(SystemOpenTest, ItemLinkOpensTheCurrentRowsAddressOnly) {
  clickToolbar(2);
  window().itemList().append({"A", "1", "http://x.localhost/1", "1"});
  window().itemList().append({"B", "2", "http://x.localhost/2", "2"});
  auto* list = control<QTableView>("超级列表框1");
  ASSERT_TRUE(waitFor([&] { return list->model()->rowCount() == 2; }));

  trigger("用IE打开宝贝链接");
  EXPECT_TRUE(m_opened.urls().empty()) << "no current row, nothing to open";

  list->setCurrentIndex(list->model()->index(1, 0));
  trigger("用IE打开宝贝链接");
  ASSERT_EQ(m_opened.urls().size(), 1u);
  EXPECT_EQ(m_opened.urls()[0], QUrl(qs("http://x.localhost/2")));
}

TEST_F(SystemOpenTest, SpreadsheetCommandOpensTheWrittenWorkbook) {
  clickToolbar(2);
  window().itemList().append({"A", "1", "http://x.localhost/1", "1"});

  trigger("用EXCEL打开宝贝列表");

  ASSERT_EQ(m_opened.urls().size(), 1u);
  const QUrl opened = m_opened.urls()[0];
  ASSERT_TRUE(opened.isLocalFile()) << opened.toString().toStdString();
  const QFileInfo workbook(opened.toLocalFile());
  EXPECT_TRUE(workbook.isFile());
  EXPECT_GT(workbook.size(), 0);
  EXPECT_EQ(workbook.suffix(), qs("xls"));
}

TEST_F(SystemOpenTest, GuideOpensTheMakersHelpPage) {
  clickToolbar(1);
  click("按钮2");
  ASSERT_EQ(m_opened.urls().size(), 1u);
  EXPECT_EQ(
      m_opened.urls()[0],
      QUrl(QString::fromStdString("http://" + sandbox().hostName("maker") + "/vantorhelp.html")));
}

}  // namespace
}  // namespace tessaly::gui_test
