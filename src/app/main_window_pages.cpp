/*
 * Builds the toolbar, the banner, the start, settings and help pages and the hidden skin sliders,
 * and switches pages when a toolbar button is pressed. Each of the seven buttons calls showPage
 * with its number. Buttons 1 to 6 index kPages, which picks the tab, the banner picture and text,
 * the address label and the collect mode; button 7 asks to exit. The banner is redrawn whenever
 * its kind changes or it is resized, through the window's event filter.
 */
#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <array>

#include "app/artwork.h"
#include "app/collect_page.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/remote_page.h"
#include "app/settings_page.h"
#include "app/skin.h"
#include "collect/address_box.h"
#include "collect/address_intake.h"
#include "collect/item_list_commands.h"

namespace tessaly {
namespace {

// One entry per toolbar button 1..6: what showPage sets when that button is pressed.
struct PageEntry {
  const char* button;
  int tab;  // -1: unchanged
  Banner banner;
  const char* description;
  const char* addressLabel;  // nullptr: unchanged
  CollectMode mode;          // None: unchanged
};

constexpr int kStartTab = 0, kCollectTab = 1, kSettingsTab = 2, kHelpTab = 3;

// Entries are in toolbar order, so button k uses kPages[k - 1]; the three collect buttons share
// the collect tab and differ in label and mode.
const std::array<PageEntry, 6> kPages = {{
    {"开始页面", kStartTab, Banner::start, "", nullptr, CollectMode::none},
    {"单个采集", kCollectTab, Banner::single,
     "【单个模式】 就是指定采集一个点宝贝 输入该宝贝地址即可进行采集 可以添加多个", "宝贝地址：",
     CollectMode::singleItem},
    {"列表采集", kCollectTab, Banner::list,
     "【列表模式】 就是仅仅采集某个店铺的一个分类 输入分类的网页地址即可进行采集", "列表地址：",
     CollectMode::list},
    {"店铺采集", kCollectTab, Banner::shop,
     "【店铺模式】 就是采集整个店铺的所有宝贝 只需输入店铺的首页地址即可进行采集", "店铺地址：",
     CollectMode::shop},
    {"下载配置", kSettingsTab, Banner::settings, "可以对采集的一些信息进行设置", nullptr,
     CollectMode::none},
    {"使用帮助", kHelpTab, Banner::help, "", nullptr, CollectMode::none},
}};

const char* const kIntroduction =
    "1、Tessaly能批量复制淘宝上任何宝贝，让广大店主快速开店，每秒钟复制1-5个宝贝，快速稳定，让您"
    "把更多的时间放在如何发展店铺上。\r\n\r\n2、淘宝宝贝复制，完全傻瓜操作，使用极其简便：地址栏"
    "中输入被下载宝贝或店铺或分类的地址，点击“添加到列表”便可以看到效果，点击“生成数据包”便可下载"
    "完整宝贝信息。\r\n\r\n3、可以复制任意淘宝店铺宝贝，数据准确。支持多种复制方式 1：单个采集 "
    "2：按列表采集 3：按店铺采集。";

// With no maker host the address is empty, and the guide button then opens nothing; otherwise the
// path is joined to the maker's origin.
std::string makerPage(const HostConfig& hosts, const char* path) {
  return hosts.maker.empty() ? std::string() : serviceOrigin(hosts.maker) + path;
}

}  // namespace

QWidget* MainWindow::buildToolbar() {
  auto* strip = new QWidget(this);
  strip->setObjectName(text("透明标签3"));
  strip->setFixedHeight(64);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(6, 0, 6, 0);
  // Button k's caption is captions[k - 1], and the lambda captures k so showPage receives 1..7.
  for (int k = 1; k <= 7; ++k) {
    static const char* const captions[] = {"开始页面", "单个采集", "列表采集", "店铺采集",
                                           "下载配置", "使用帮助", "退出系统"};
    auto* button = new QToolButton(strip);
    button->setObjectName(text(captions[k - 1]));
    button->setText(text(captions[k - 1]));
    // The picture is drawn at 64 by 64 and shown at 32 by 32.
    button->setIcon(QIcon(toolbarPicture(k, QSize(64, 64))));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, [this, k] { showPage(k); });
    row->addWidget(button);
  }
  row->addStretch();
  return strip;
}

QWidget* MainWindow::buildBanner() {
  m_banner = new QLabel(this);
  m_banner->setObjectName(text("画板8"));
  m_banner->setFixedHeight(48);
  m_banner->setMinimumWidth(1);  // the picture follows the width, never sets it
  m_description = new QLabel(m_banner);
  m_description->setObjectName(text("透明标签14"));
  m_description->setWordWrap(true);
  m_description->setStyleSheet(QStringLiteral("color: white;"));
  auto* layout = new QHBoxLayout(m_banner);
  // The left margin of 240 keeps the description in the right part of the banner.
  layout->setContentsMargins(240, 0, 3, 0);
  layout->addWidget(m_description);
  m_banner->installEventFilter(this);  // the picture is drawn at the banner's width
  return m_banner;
}

QWidget* MainWindow::buildStartPage() {
  auto* page = new QWidget(m_pages);
  auto* intro = new QPlainTextEdit(text(kIntroduction), page);
  intro->setObjectName(text("编辑框7"));
  intro->setReadOnly(true);
  m_news = new RemotePage(page);
  m_news->setObjectName(text("超文本浏览框1"));
  auto* guide = new QPushButton(text("使用说明"), page);
  guide->setObjectName(text("按钮2"));
  connect(guide, &QPushButton::clicked, this, [this] {
    const std::string address = makerPage(m_startup.hosts, "/vantorhelp.html");
    if (!address.empty()) QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
  });
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(intro, 2);
  layout->addWidget(m_news, 3);
  layout->addWidget(guide, 0, Qt::AlignRight);
  return page;
}

QWidget* MainWindow::buildSettingsTab() {
  auto* tabs = new QTabWidget(m_pages);
  tabs->setObjectName(text("选择夹2"));
  m_settings = new SettingsPage(tabs);
  tabs->addTab(m_settings, text("宝贝采集设置"));
  connect(m_settings, &SettingsPage::changed, this, &MainWindow::updateCopyOptions);
  connect(m_settings, &SettingsPage::saveRequested, this, &MainWindow::saveSettingsPage);
  return tabs;
}

QWidget* MainWindow::buildHelpPage() {
  auto* page = new QWidget(m_pages);
  m_help = new RemotePage(page);
  m_help->setObjectName(text("超文本浏览框2"));
  m_help->setMinimumHeight(440);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(m_help);
  return page;
}

// Three sliders the user never sees shift the skin colours
// when released: hue = position - 181, saturation and brightness = position
// - 101. Only the released slider's value is taken anew.
void MainWindow::buildSkinSliders() {
  static const char* const names[] = {"滑块条1", "滑块条2", "滑块条3"};
  static const int ranges[] = {361, 201, 201};
  static const int offsets[] = {181, 101, 101};
  for (int i = 0; i < 3; ++i) {
    auto* slider = new QSlider(Qt::Vertical, this);
    slider->setObjectName(text(names[i]));
    slider->setRange(0, ranges[i]);
    // Out of sight whatever the window's width.
    slider->hide();
    // So hue runs from -181 at position 0 to 180 at 361, and saturation or brightness from -101 to
    // 100; all three start at zero in m_skinValues.
    connect(slider, &QSlider::sliderReleased, this, [this, i, slider] {
      m_skinValues[static_cast<std::size_t>(i)] = slider->value() - offsets[i];
      applySkin(*qApp, {m_skinValues[0], m_skinValues[1], m_skinValues[2]});
    });
  }
}

void MainWindow::loadRemotePages() {
  // Both pages load from the maker host; without one, each is given an empty address.
  m_news->load(makerPage(m_startup.hosts, "/news.html"));
  m_help->load(makerPage(m_startup.hosts, "/vantorhelp.html"));
}

void MainWindow::showPage(int k) {
  // Button 7 is exit, not a page, so it is handled before the range check.
  if (k == 7) {
    confirmExit();
    return;
  }
  // Any other number outside 1..6 is ignored.
  if (k < 1 || k > 6) return;
  const PageEntry& page = kPages[static_cast<std::size_t>(k - 1)];
  m_pages->setCurrentIndex(page.tab);
  m_bannerKind = page.banner;
  drawBanner();
  m_description->setText(text(page.description));
  if (page.addressLabel) m_collect->addressLabel->setText(text(page.addressLabel));
  // Pages without a collect mode keep the address box's mode, the example's icon and its enabled
  // state from the last collect page shown.
  if (page.mode != CollectMode::none) {
    m_addressBox->setCollectMode(page.mode);
    // The example is an address of the page's own kind, drawn like its toolbar button.
    m_collect->example->setIcon(QIcon(toolbarPicture(k, QSize(32, 32))));
    // The example button is usable only when the hosts give an example address for this mode.
    m_collect->example->setEnabled(!exampleAddress(m_startup.hosts, page.mode).empty());
  }
}

void MainWindow::drawBanner() {
  // The picture is made at the banner's current width, so it must be redrawn on every resize.
  m_banner->setPixmap(bannerPicture(m_bannerKind, QSize(m_banner->width(), 48)));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The event is passed on, not consumed, so the banner still handles its own resize.
  if (watched == m_banner && event->type() == QEvent::Resize) drawBanner();
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace tessaly
