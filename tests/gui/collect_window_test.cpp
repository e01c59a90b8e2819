#include <QAbstractItemModel>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include "app/qt_text.h"
#include "gui/window_fixture.h"
#include "sandbox/catalogue.h"
#include "settings/host_config.h"
#include "support/case_name.h"

namespace tessaly::gui_test {
namespace {

// Collection through the window against sandbox shops that misbehave.
class CollectWindowTest : public WindowTest {
 protected:
  void TearDown() override {
    sandbox().clearResultPageFaults();
    sandbox().setLatencyMs(0);
    WindowTest::TearDown();
  }

  int listRows() { return control<QTableView>("超级列表框1")->model()->rowCount(); }
  QString log() { return control<QPlainTextEdit>("编辑框2")->toPlainText(); }
  void addToList(int toolbarButton, const std::string& address) {
    clickToolbar(toolbarButton);
    control<QLineEdit>("编辑框1")->setText(QString::fromStdString(address));
    click("添加到列表");
  }
  static std::string shop(int number) {
    return "http://" + sandbox().hostName("shop" + std::to_string(number));
  }
};

TEST_F(CollectWindowTest, PagesThatFailAreNamedAndTheRestListedOnce) {
  sandbox().setResultPageFault(1, 2, ResultPageFault::failAlways);
  sandbox().setResultPageFault(1, 3, ResultPageFault::failOnce);
  addToList(4, shop(1) + "/index.htm");
  ASSERT_TRUE(waitFor([&] { return log().contains(qs("宝贝没有下载完整")); }, 60000))
      << log().toStdString();
  // Shop 1 has 40 items, 12 a page: page 2's twelve are missing.
  EXPECT_EQ(listRows(), 28);
  EXPECT_EQ(control<QLabel>("透明标签4")->text(), QStringLiteral("28"));
  EXPECT_TRUE(log().contains(qs("  第 2 页没有读到，宝贝没有下载完整 【共提取了：  28  个宝贝】")));
  EXPECT_TRUE(log().contains(qs("  第 2 页没有读到：服务器返回错误 (HTTP 500)。")));
  EXPECT_FALSE(log().contains(qs("连续")));
  EXPECT_FALSE(log().contains(qs("宝贝下载完成")));
}

// A single item added while a category is being read: both come out whole.
TEST_F(CollectWindowTest, ASingleItemAddedDuringACategoryReadLeavesItWhole) {
  sandbox().setLatencyMs(150);
  const CatalogueShop& shop2 = *sandbox().catalogue().findShop(2);
  addToList(3, shop(2) + "/search.htm?search=y&scid=" + std::to_string(shop2.categories[0].id) +
                   "&orderType=hotsell");
  // The readers have started, their pages in flight for the latency, and the
  // intake that started them has given the add button back.
  ASSERT_TRUE(waitFor([&] {
    return log().contains(qs("宝贝页码从第 1 页")) &&
           control<QPushButton>("添加到列表")->isEnabled();
  })) << log().toStdString();
  EXPECT_EQ(listRows(), 0);
  const CatalogueItem& single = *sandbox().catalogue().itemsOfShop(1).front();
  addToList(2, "http://" + sandbox().hostName("item") + "/item.htm?id=" + single.numIid);

  std::size_t category = 0;
  for (const CatalogueItem* item : sandbox().catalogue().itemsOfShop(2))
    category += item->category == shop2.categories[0].id ? 1 : 0;
  const int expected = static_cast<int>(category) + 1;
  ASSERT_TRUE(
      waitFor([&] { return log().contains(qs("宝贝下载完成")) && listRows() == expected; }, 60000))
      << listRows() << " rows\n"
      << log().toStdString();
  EXPECT_FALSE(log().contains(qs("连续")));
}

struct ExampleCase {
  const char* label;
  int page;          // toolbar button of the collection page
  const char* done;  // the log line that says the example was taken
};

class ExampleAddressTest : public CollectWindowTest,
                           public ::testing::WithParamInterface<ExampleCase> {};

// The example button of each collection page fills in an address that
// page's "添加到列表" takes.
TEST_P(ExampleAddressTest, ThePageTakesItsOwnExample) {
  const ExampleCase& c = GetParam();
  clickToolbar(c.page);
  click("按钮9");
  const QString example = control<QLineEdit>("编辑框1")->text();
  EXPECT_TRUE(example.startsWith(qs("http://"))) << example.toStdString();
  click("添加到列表");
  ASSERT_TRUE(waitFor([&] { return log().contains(qs(c.done)) && listRows() > 0; }, 60000))
      << log().toStdString();
  EXPECT_FALSE(log().contains(qs("不正确"))) << log().toStdString();
}

const ExampleCase kExamples[] = {
    {"single_item", 2, "已添加到列表："},
    {"list", 3, "宝贝下载完成"},
    {"shop", 4, "宝贝下载完成"},
};

INSTANTIATE_TEST_SUITE_P(MainWindow, ExampleAddressTest, ::testing::ValuesIn(kExamples),
                         testing_support::CaseName());

// Without a configured example the page's button is disabled.
TEST_F(CollectWindowTest, PageWithoutAnExampleDisablesTheButton) {
  HostConfig hosts = loadHostConfig(home());
  hosts.exampleItem.clear();
  ASSERT_TRUE(saveHostConfig(home(), hosts));
  openWindow();
  clickToolbar(2);
  EXPECT_FALSE(control("按钮9")->isEnabled());
  clickToolbar(4);
  EXPECT_TRUE(control("按钮9")->isEnabled());
}

// A single item's row reads like a listed one: no site suffix, the price.
TEST_F(CollectWindowTest, SingleItemRowHasTheListForm) {
  const CatalogueItem& item = *sandbox().catalogue().itemsOfShop(1).front();
  addToList(2, "http://" + sandbox().hostName("item") + "/item.htm?id=" + item.numIid);
  ASSERT_TRUE(waitFor([&] { return listRows() == 1; })) << log().toStdString();
  const QAbstractItemModel* model = control<QTableView>("超级列表框1")->model();
  EXPECT_EQ(model->index(0, 0).data().toString(), fromGbk(item.title));
  EXPECT_EQ(model->index(0, 1).data().toString(), fromGbk(item.price));
  EXPECT_TRUE(log().contains(qs("已添加到列表：") + fromGbk(item.title))) << log().toStdString();
}

// Collecting a shop names the default package after the shop and the day.
TEST_F(CollectWindowTest, CollectedShopNamesThePackage) {
  const CatalogueShop& shop2 = *sandbox().catalogue().findShop(2);
  addToList(4, shop(2) + "/index.htm");
  const QString expected = homeText() + QDir::separator() + fromGbk(shop2.name) + qs("-") +
                           QDate::currentDate().toString(qs("yyyy-MM-dd")) + qs(".csv");
  EXPECT_TRUE(waitFor([&] { return control<QLineEdit>("编辑框3")->text() == expected; }))
      << control<QLineEdit>("编辑框3")->text().toStdString();
}

}  // namespace
}  // namespace tessaly::gui_test
