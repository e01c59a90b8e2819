/*
 * Checks the main window that the WindowTest fixture builds: a parameterized table finds each
 * control by object name and checks its class and, where given, its starting text. Fixed tests
 * then check the title and size, tab order, list columns, context-menu entries, the buttons the
 * introduction quotes, and the idle state of the run buttons.
 */
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableView>

#include "gui/window_fixture.h"
#include "support/case_name.h"

namespace tessaly::gui_test {
namespace {

// `label` is an ASCII tag for the case. `name` is the object name, which is often a generated one
// such as "按钮2", so the tag keeps cases readable.
struct ControlCase {
  const char* label;
  const char* name;     // object name
  const char* kind;     // Qt class the control is, or derives from
  const char* caption;  // its text; nullptr when not checked
};

class ControlNameTest : public WindowTest, public ::testing::WithParamInterface<ControlCase> {};

// Every control the other parts of the program and the tests address by name.
TEST_P(ControlNameTest, ControlExistsWithItsKindAndCaption) {
  const ControlCase& c = GetParam();
  // findChild searches every descendant, so controls inside tab pages and the context menu are
  // reached by name alone.
  QObject* found = window().findChild<QObject*>(qs(c.name));
  ASSERT_NE(found, nullptr) << c.name;
  // inherits matches the class or any base, so "QWidget" accepts any widget and "QAbstractButton"
  // would accept any button.
  EXPECT_TRUE(found->inherits(c.kind)) << found->metaObject()->className();
  // A null caption skips the text check, but an empty caption still requires the text to be empty,
  // as for the log and the count-free buttons.
  if (c.caption) {
    QString expected = qs(c.caption);
    if (found->inherits("QPlainTextEdit")) {
      // A multi-line box keeps lines as paragraphs and gives them back with "\n".
      EXPECT_EQ(found->property("plainText").toString(), expected.replace(qs("\r\n"), qs("\n")));
    } else {
      // Labels, line edits and buttons all expose "text", so the initial line-edit content is
      // compared exactly.
      EXPECT_EQ(found->property("text").toString(), expected);
    }
  }
}

// Each row is tag, object name, expected class, expected text. For example, "count_label" must be
// a QLabel reading "0" before anything is collected. The introduction caption keeps "\r\n" pairs,
// which the check above turns into "\n".
const ControlCase kControls[] = {
    {"toolbar_host", "透明标签3", "QWidget", nullptr},
    {"banner", "画板8", "QLabel", nullptr},
    {"page_description", "透明标签14", "QLabel", ""},
    {"page_container", "高级选择夹1", "QTabWidget", nullptr},
    {"introduction", "编辑框7", "QPlainTextEdit",
     "1、Tessaly能批量复制淘宝上任何宝贝，让广大店主快速开店，每秒钟复制1-5个宝贝，快速稳定，让您"
     "把更多的时间放在如何发展店铺上。\r\n\r\n2、淘宝宝贝复制，完全傻瓜操作，使用极其简便：地址栏"
     "中输入被下载宝贝或店铺或分类的地址，点击“添加到列表”便可以看到效果，点击“生成数据包”便可下载"
     "完整宝贝信息。\r\n\r\n3、可以复制任意淘宝店铺宝贝，数据准确。支持多种复制方式 1：单个采集 "
     "2：按列表采集 3：按店铺采集。"},
    {"news_page", "超文本浏览框1", "QTextBrowser", nullptr},
    {"guide", "按钮2", "QPushButton", "使用说明"},
    {"address_label", "透明标签1", "QLabel", "商品地址："},
    {"address_box", "编辑框1", "QLineEdit", "请输入宝贝地址"},
    {"add_to_list", "添加到列表", "QPushButton", "添加到列表"},
    {"save_path_label", "透明标签5", "QLabel", "保存路径："},
    {"save_path_box", "编辑框3", "QLineEdit", nullptr},
    {"change_save_path", "添加到列表2", "QPushButton", "更改"},
    {"item_list", "超级列表框1", "QTableView", nullptr},
    {"count_caption", "透明标签2", "QLabel", "宝贝数："},
    {"count_label", "透明标签4", "QLabel", "0"},
    {"delete_rows", "按钮6", "QPushButton", "删除"},
    {"clear_list", "按钮7", "QPushButton", "清空"},
    {"import_list", "添加到列表1", "QPushButton", "导入列表"},
    {"export_list", "按钮8", "QPushButton", "导出列表"},
    {"example_address", "按钮9", "QPushButton", ""},
    {"last_totals", "pms", "QPushButton", ""},
    {"generate_package", "开始", "QPushButton", "生成数据包"},
    {"pause", "暂停按钮", "QPushButton", "暂停"},
    {"stop", "停止按钮", "QPushButton", "停止"},
    {"log_tabs", "选择夹1", "QTabWidget", nullptr},
    {"log", "编辑框2", "QPlainTextEdit", ""},
    {"settings_tabs", "选择夹2", "QTabWidget", nullptr},
    {"help_page", "超文本浏览框2", "QTextBrowser", nullptr},
    {"hue_slider", "滑块条1", "QSlider", nullptr},
    {"saturation_slider", "滑块条2", "QSlider", nullptr},
    {"brightness_slider", "滑块条3", "QSlider", nullptr},
    {"list_menu", "列表菜单", "QMenu", nullptr},
    {"download_desc", "选择框6", "QCheckBox", "下载描述图片"},
    {"taobao_only", "选择框7", "QCheckBox", "只下载淘宝空间图片"},
    {"price_adjust", "选择框1", "QCheckBox", "价格调整"},
    {"uniform_stock", "选择框2", "QCheckBox", "库存统一为"},
    {"failure_list", "组合框1", "QComboBox", nullptr},
    {"percent", "编辑框4", "QLineEdit", nullptr},
    {"decimals", "编辑框6", "QLineEdit", nullptr},
    {"stock", "编辑框5", "QLineEdit", nullptr},
    {"find1", "价格1", "QLineEdit", nullptr},
    {"find2", "价格2", "QLineEdit", nullptr},
    {"find3", "价格3", "QLineEdit", nullptr},
    {"new1", "价格11", "QLineEdit", nullptr},
    {"new2", "价格22", "QLineEdit", nullptr},
    {"new3", "价格33", "QLineEdit", nullptr},
    {"format4", "单选框1", "QRadioButton", "生成淘宝助理4.X数据"},
    {"format5", "单选框2", "QRadioButton", "生成淘宝助理5.X数据"},
    {"save_settings", "按钮4", "QPushButton", "保存配置"},
    {"toolbar_start", "开始页面", "QToolButton", "开始页面"},
    {"toolbar_single", "单个采集", "QToolButton", "单个采集"},
    {"toolbar_list", "列表采集", "QToolButton", "列表采集"},
    {"toolbar_shop", "店铺采集", "QToolButton", "店铺采集"},
    {"toolbar_settings", "下载配置", "QToolButton", "下载配置"},
    {"toolbar_help", "使用帮助", "QToolButton", "使用帮助"},
    {"toolbar_exit", "退出系统", "QToolButton", "退出系统"},
};

INSTANTIATE_TEST_SUITE_P(MainWindow, ControlNameTest, ::testing::ValuesIn(kControls),
                         testing_support::CaseName());

using WindowLayoutTest = WindowTest;

TEST_F(WindowLayoutTest, CaptionSizeAndStartPage) {
  EXPECT_EQ(window().windowTitle(), qs("Tessaly V3.08"));
  // The starting size is exact, in device-independent pixels, and does not depend on layout hints.
  EXPECT_EQ(window().size(), QSize(703, 618));
  auto* pages = control<QTabWidget>("高级选择夹1");
  ASSERT_NE(pages, nullptr);
  // Exactly four pages, checked before indexing tabText so that a missing page stops the test
  // instead of reading past the end.
  ASSERT_EQ(pages->count(), 4);
  const char* const tabs[] = {"开始", "采集", "配置", "帮助"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pages->tabText(i), qs(tabs[i]));
  // The first page must be the current one at start.
  EXPECT_EQ(pages->tabText(pages->currentIndex()), qs("开始"));
  auto* logTabs = control<QTabWidget>("选择夹1");
  ASSERT_NE(logTabs, nullptr);
  EXPECT_EQ(logTabs->tabText(0), qs("操作记录"));
}

TEST_F(WindowLayoutTest, ItemListColumnsInOrder) {
  auto* list = control<QTableView>("超级列表框1");
  ASSERT_NE(list, nullptr);
  const QAbstractItemModel* model = list->model();
  ASSERT_NE(model, nullptr);
  // The model must have exactly four columns, so an extra column fails here rather than going
  // unnoticed.
  ASSERT_EQ(model->columnCount(), 4);
  const char* const columns[] = {"名称", "价格", "宝贝地址", "ID"};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), qs(columns[c]));
  }
}

TEST_F(WindowLayoutTest, ListMenuEntriesInOrder) {
  auto* menu = control<QMenu>("列表菜单");
  ASSERT_NE(menu, nullptr);
  QStringList entries;
  // Separators become "-", so the expected list also pins where each separator sits.
  for (const QAction* action : menu->actions())
    entries << (action->isSeparator() ? qs("-") : action->text());
  const QStringList expected = {
      qs("导出宝贝列表"),      qs(kOpenLinkEntry), qs(kOpenListEntry), qs("-"),
      qs("复制宝贝地址"),      qs("复制宝贝名称"), qs("删除选中宝贝"), qs("-"),
      qs("重新复制失败的宝贝")};
  // QStringList equality checks length and order together.
  EXPECT_EQ(entries, expected);
}

// The start page tells the user which buttons to press: each name it quotes
// is the caption of a button the window has.
TEST_F(WindowLayoutTest, IntroductionQuotesOnlyButtonsTheWindowHas) {
  const QString intro = control<QPlainTextEdit>("编辑框7")->toPlainText();
  QStringList captions;
  // This covers every button kind, including toolbar buttons, check boxes and radio buttons, so a
  // quoted name may match any of them.
  for (const QAbstractButton* button : window().findChildren<QAbstractButton*>())
    captions << button->text();
  // Captures the text between a pair of curly quotes. The negated class stops each match at the
  // first closing quote, so two quoted names on one line stay separate.
  const QRegularExpression quoted(qs("“([^”]+)”"));
  int quotes = 0;
  for (const QRegularExpressionMatch& match : quoted.globalMatch(intro)) {
    ++quotes;
    EXPECT_TRUE(captions.contains(match.captured(1))) << match.captured(1).toStdString();
  }
  // The count guards against the pattern matching nothing, which would let the loop above pass
  // without checking anything.
  EXPECT_EQ(quotes, 2);
}

// Before any run only the start button is enabled; pause and stop stay disabled until a run
// begins.
TEST_F(WindowLayoutTest, RunButtonsIdleBeforeTheFirstRun) {
  EXPECT_TRUE(control("开始")->isEnabled());
  EXPECT_FALSE(control("暂停按钮")->isEnabled());
  EXPECT_FALSE(control("停止按钮")->isEnabled());
}

}  // namespace
}  // namespace tessaly::gui_test
