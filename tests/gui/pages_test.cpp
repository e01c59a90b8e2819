/*
 * Tests the main window's toolbar pages. For each button it checks the tab, description, banner
 * and address label shown, how the address box's prompt text behaves in the collection modes, and
 * whether the news and help pages load from the maker's host or say it cannot be reached.
 * ToolbarPageTest runs once for each kPages entry. Each case opens the shop page and types into
 * the box first, so the expected texts show whether the button replaced them.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include "app/artwork.h"
#include "gui/window_fixture.h"
#include "support/case_name.h"

namespace tessaly::gui_test {
namespace {

// One toolbar button to press: k is the number passed to clickToolbar, tab is the expected tab
// title, and banner is the artwork expected in 画板8.
struct PageCase {
  const char* label;
  int k;
  const char* tab;
  Banner banner;
  const char* description;
  const char* addressLabel;  // after the shop page was shown first
  const char* addressBox;    // after "typed" was typed into it
};

class ToolbarPageTest : public WindowTest, public ::testing::WithParamInterface<PageCase> {};

// Each toolbar button, pressed after the shop page was open and the user
// typed into the address box: pages that are not collection pages leave the
// address label and the box alone; a collection page with a new mode puts
// its prompt in the box.
TEST_P(ToolbarPageTest, ButtonShowsItsPage) {
  const PageCase& c = GetParam();
  // Shop mode (button 4) comes first, so a page that keeps things shows the label 店铺地址： and typed
  // in the box.
  clickToolbar(4);
  auto* box = control<QLineEdit>("编辑框1");
  ASSERT_NE(box, nullptr);
  box->setText(qs("typed"));

  clickToolbar(c.k);

  auto* pages = control<QTabWidget>("高级选择夹1");
  EXPECT_EQ(pages->tabText(pages->currentIndex()), qs(c.tab));
  EXPECT_EQ(control<QLabel>("透明标签14")->text(), qs(c.description));
  EXPECT_EQ(control<QLabel>("透明标签1")->text(), qs(c.addressLabel));
  EXPECT_EQ(box->text(), qs(c.addressBox));
  auto* banner = control<QLabel>("画板8");
  // The banner is compared pixel by pixel with the artwork drawn at 703×48.
  const QImage expected = bannerPicture(c.banner, QSize(703, 48)).toImage();
  EXPECT_EQ(banner->pixmap().toImage(), expected);
}

// Buttons 2 and 3 switch mode and put their prompts in the box. Button 4 repeats the mode already
// shown, so typed stays. Buttons 1, 5 and 6 leave both the label and the box unchanged.
const PageCase kPages[] = {
    {"start", 1, "开始", Banner::start, "", "店铺地址：", "typed"},
    {"single_item", 2, "采集", Banner::single,
     "【单个模式】 就是指定采集一个点宝贝 输入该宝贝地址即可进行采集 可以添加多个", "宝贝地址：",
     "请输入宝贝地址"},
    {"list", 3, "采集", Banner::list,
     "【列表模式】 就是仅仅采集某个店铺的一个分类 输入分类的网页地址即可进行采集", "列表地址：",
     "请输入列表地址"},
    {"shop_again", 4, "采集", Banner::shop,
     "【店铺模式】 就是采集整个店铺的所有宝贝 只需输入店铺的首页地址即可进行采集", "店铺地址：",
     "typed"},
    {"settings", 5, "配置", Banner::settings, "可以对采集的一些信息进行设置", "店铺地址：",
     "typed"},
    {"help", 6, "帮助", Banner::help, "", "店铺地址：", "typed"},
};

INSTANTIATE_TEST_SUITE_P(MainWindow, ToolbarPageTest, ::testing::ValuesIn(kPages),
                         testing_support::CaseName());

using AddressBoxTest = WindowTest;

TEST_F(AddressBoxTest, SameModeKeepsTypedTextNewModeShowsItsPrompt) {
  clickToolbar(2);
  auto* box = control<QLineEdit>("编辑框1");
  box->setText(qs("http://item.example/1"));
  clickToolbar(2);
  EXPECT_EQ(box->text(), qs("http://item.example/1"));
  clickToolbar(3);
  EXPECT_EQ(box->text(), qs("请输入列表地址"));
}

// Before any collection page has been opened, the box holds the single-item prompt and the label
// reads 商品地址：. Passing through settings and start changes neither.
TEST_F(AddressBoxTest, BeforeAnyCollectionPageTheBoxKeepsItsText) {
  auto* box = control<QLineEdit>("编辑框1");
  clickToolbar(5);
  clickToolbar(1);
  EXPECT_EQ(box->text(), qs("请输入宝贝地址"));
  EXPECT_EQ(control<QLabel>("透明标签1")->text(), qs("商品地址："));
}

TEST_F(AddressBoxTest, PressingThePromptEmptiesTheBoxLeavingItEmptyRestoresIt) {
  clickToolbar(4);
  auto* box = control<QLineEdit>("编辑框1");
  ASSERT_EQ(box->text(), qs("请输入店铺地址"));
  // A click on the prompt text empties the box.
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(box->text(), QString());

  // The window is activated and focus is waited for, so moving focus to 添加到列表2 is a real focus-out
  // while the box is empty, and the prompt comes back.
  window().activateWindow();
  box->setFocus();
  ASSERT_TRUE(waitFor([&] { return box->hasFocus(); }));
  control("添加到列表2")->setFocus();
  EXPECT_TRUE(waitFor([&] { return box->text() == qs("请输入店铺地址"); }));
}

TEST_F(AddressBoxTest, PressingTypedTextKeepsIt) {
  clickToolbar(4);
  auto* box = control<QLineEdit>("编辑框1");
  box->setText(qs("http://shop.example/"));
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(box->text(), qs("http://shop.example/"));
}

TEST_F(AddressBoxTest, ExampleButtonPutsTheExampleShop) {
  clickToolbar(4);
  click("按钮9");
  // The expected address is the example shop from the host config plus a fixed query, so the test
  // first requires the config to name a shop.
  const std::string host = loadHostConfig(home()).exampleShop;
  ASSERT_FALSE(host.empty());
  EXPECT_EQ(control<QLineEdit>("编辑框1")->text(),
            QString::fromStdString("http://" + host + "/?spm=2013.1.1000126.21.RMDUSH"));
}

using MakerPagesTest = WindowTest;

TEST_F(MakerPagesTest, NewsAndHelpComeFromTheMakersHost) {
  auto* news = control<QTextBrowser>("超文本浏览框1");
  auto* help = control<QTextBrowser>("超文本浏览框2");
  ASSERT_NE(news, nullptr);
  ASSERT_NE(help, nullptr);
  // Both pages load while the test runs, so each one is polled until its expected text appears.
  EXPECT_TRUE(waitFor([&] { return news->toPlainText().contains(qs("最新动态")); }))
      << news->toPlainText().toStdString();
  EXPECT_TRUE(waitFor([&] {
    return help->toPlainText().contains(qs("1、单个采集：输入宝贝地址"));
  })) << help->toPlainText().toStdString();
}

TEST_F(MakerPagesTest, UnreachableMakerSaysSoInsteadOfAnEmptyPage) {
  // The host config is saved before openWindow, so the reopened window reads the new maker
  // address.
  HostConfig hosts = loadHostConfig(home());
  hosts.maker = "127.0.0.1:1";  // nothing listens there
  ASSERT_TRUE(saveHostConfig(home(), hosts));
  openWindow();
  auto* news = control<QTextBrowser>("超文本浏览框1");
  EXPECT_TRUE(waitFor([&] { return news->toPlainText() == qs("页面无法加载：服务器没有应答。"); }))
      << news->toPlainText().toStdString();
}

}  // namespace
}  // namespace tessaly::gui_test
