#include "app/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <atomic>

#include "app/artwork.h"
#include "app/collect_page.h"
#include "app/completion_window.h"
#include "app/exit_dialog.h"
#include "app/item_list_model.h"
#include "app/qt_text.h"
#include "app/remote_page.h"
#include "app/run_questions.h"
#include "app/settings_page.h"
#include "app/skin.h"
#include "app/thread_batch.h"
#include "collect/address_box.h"
#include "collect/address_intake.h"
#include "collect/item_list_commands.h"
#include "collect/list_file.h"
#include "copy/copy_run.h"
#include "copy/item_pipeline.h"
#include "copy/options_from_settings.h"
#include "copy/package_paths.h"
#include "copy/retry_in_place.h"
#include "copy/run_journal.h"
#include "settings/host_config.h"
#include "settings/window_placement.h"
#include "shared/process_resources.h"
#include "text/clock.h"

namespace tessaly {
namespace {

// A path as the window shows it: in the system's form, whatever separators
// the home folder was given with.
QString pathString(std::filesystem::path path) {
  return QString::fromStdU16String(path.make_preferred().u16string());
}

std::filesystem::path toPath(const QString& text) {
  return std::filesystem::path(text.toStdU16String());
}

struct PageEntry {
  const char* button;
  int tab;  // -1: unchanged
  Banner banner;
  const char* description;
  const char* addressLabel;  // nullptr: unchanged
  CollectMode mode;          // None: unchanged
};

const QSize kStartSize(703, 618);

constexpr int kStartTab = 0, kCollectTab = 1, kSettingsTab = 2, kHelpTab = 3;

const std::array<PageEntry, 6> kPages = {{
    {"开始页面", kStartTab, Banner::start, "", nullptr, CollectMode::None},
    {"单个采集", kCollectTab, Banner::single,
     "【单个模式】 就是指定采集一个点宝贝 输入该宝贝地址即可进行采集 可以添加多个", "宝贝地址：",
     CollectMode::SingleItem},
    {"列表采集", kCollectTab, Banner::list,
     "【列表模式】 就是仅仅采集某个店铺的一个分类 输入分类的网页地址即可进行采集", "列表地址：",
     CollectMode::List},
    {"店铺采集", kCollectTab, Banner::shop,
     "【店铺模式】 就是采集整个店铺的所有宝贝 只需输入店铺的首页地址即可进行采集", "店铺地址：",
     CollectMode::Shop},
    {"下载配置", kSettingsTab, Banner::settings, "可以对采集的一些信息进行设置", nullptr,
     CollectMode::None},
    {"使用帮助", kHelpTab, Banner::help, "", nullptr, CollectMode::None},
}};

const char* const kIntroduction =
    "1、Tessaly能批量复制淘宝上任何宝贝，让广大店主快速开店，每秒钟复制1-5个宝贝，快速稳定，让您"
    "把更多的时间放在如何发展店铺上。\r\n\r\n2、淘宝宝贝复制，完全傻瓜操作，使用极其简便：地址栏"
    "中输入被下载宝贝或店铺或分类的地址，点击“添加到列表”便可以看到效果，点击“生成数据包”便可下载"
    "完整宝贝信息。\r\n\r\n3、可以复制任意淘宝店铺宝贝，数据准确。支持多种复制方式 1：单个采集 "
    "2：按列表采集 3：按店铺采集。";

// Where packages go unless the user picks a place: the home folder, but for
// an installed program, whose home is a hidden folder, the user's documents
// folder.
std::filesystem::path defaultPackageFolder(const std::filesystem::path& home) {
  if (!isUserDataHome(home)) return home;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return documents.isEmpty() ? home : toPath(documents);
}

std::string makerPage(const HostConfig& hosts, const char* path) {
  return hosts.maker.empty() ? std::string() : serviceOrigin(hosts.maker) + path;
}

// `file` with `suffix` added when its file name (not a folder's) has no ".".
QString withDefaultSuffix(const QString& file, const QString& suffix) {
  return QFileInfo(file).fileName().contains(QLatin1Char('.')) ? file : file + suffix;
}

}  // namespace

template <typename Task>
void MainWindow::onWindowThread(Task task) {
  QPointer<MainWindow> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, task = std::move(task)]() mutable {
        if (self) task();
      },
      Qt::QueuedConnection);
}

// The copy run's requests, forwarded to the window's thread.
class MainWindow::CopyBridge : public CopyFrontEnd {
 public:
  // Workers report progress per item; only the latest is shown.
  explicit CopyBridge(MainWindow& window) : m_window(window) {
    m_progress = latestValueBatch<CopyProgress>(&window, [&window](const CopyProgress& progress) {
      QProgressBar* bar = window.m_collect->copyProgress;
      bar->setRange(0, std::max(progress.total, 1));
      bar->setValue(progress.done);
      window.m_collect->progressText->setText(
          progress.failures > 0 ? text("失败 %1").arg(progress.failures) : QString());
    });
  }

  void showMessage(const std::string& title, const std::string& message) override {
    m_window.postMessageBox(title, message);
  }
  void showCompletion(const CompletionTotals& totals) override {
    m_window.onWindowThread([w = &m_window, totals] {
      w->m_model->markRunFailures(totals.copiedRows, totals.failedItems);
      w->m_markedPackage = totals.packagePath;
      w->showCompletion(totals);
    });
  }
  void setButtons(const RunButtons& buttons) override {
    m_window.onWindowThread([w = &m_window, buttons] {
      w->m_collect->start->setEnabled(buttons.start);
      w->m_collect->pause->setEnabled(buttons.pause);
      w->m_collect->stop->setEnabled(buttons.stop);
      w->updateRetryAction();
    });
  }
  void setPauseCaption(const std::string& caption) override {
    m_window.onWindowThread(
        [w = &m_window, caption] { w->m_collect->pause->setText(fromGbk(caption)); });
  }
  void showProgress(const CopyProgress& progress) override {
    m_rowsDone.store(progress.done);
    m_progress->push(progress);
  }
  // The rows the current or last run has done, as last reported; a run's
  // first report (0) resets it.
  int rowsDone() const { return m_rowsDone.load(); }

 private:
  MainWindow& m_window;
  ThreadBatch<CopyProgress>* m_progress = nullptr;  // owned by the window
  std::atomic<int> m_rowsDone{0};
};

// Collection's requests, and the address box's text for the box's prompts
// and for "添加到列表". The address box is read and written on the window's
// thread only; the rest may come from readers.
class MainWindow::CollectBridge : public CollectFrontEnd, public AddressBoxControl {
 public:
  // Readers report progress per page; only the latest is shown.
  explicit CollectBridge(MainWindow& window) : m_window(window) {
    m_progress =
        latestValueBatch<CollectProgress>(&window, [&window](const CollectProgress& progress) {
          QProgressBar* bar = window.m_collect->collectProgress;
          bar->setRange(0, std::max(progress.pageTotal, 1));
          bar->setValue(progress.pagesRead);
        });
  }

  std::string text() const override { return toGbk(m_window.m_collect->addressBox->text()); }
  void setText(const std::string& address) override {
    m_window.m_collect->addressBox->setText(fromGbk(address));
  }
  void setAddButtonEnabled(bool enabled) override {
    m_window.onWindowThread(
        [w = &m_window, enabled] { w->m_collect->addButton->setEnabled(enabled); });
  }
  // The count label follows the rows of the list view instead: readers
  // report the count they saw, and one that saw fewer rows may report after
  // one that saw more.
  void setItemCount(std::size_t) override {}
  void showProgress(const CollectProgress& progress) override { m_progress->push(progress); }
  void showMessage(const std::string& title, const std::string& message) override {
    m_window.postMessageBox(title, message);
  }
  void setListName(const std::string& name) override {
    m_window.onWindowThread([w = &m_window, name] { w->nameDefaultPackage(name); });
  }

 private:
  MainWindow& m_window;
  ThreadBatch<CollectProgress>* m_progress = nullptr;  // owned by the window
};

MainWindow::MainWindow(StartupData startup, QWidget* parent)
    : QMainWindow(parent),
      m_startup(std::move(startup)),
      m_packageFolder(defaultPackageFolder(m_startup.home)),
      m_copyBridge(std::make_unique<CopyBridge>(*this)),
      m_collectBridge(std::make_unique<CollectBridge>(*this)) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QStringLiteral("Tessaly V3.08"));
  setWindowIcon(programIcon());

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(buildToolbar());
  layout->addWidget(buildBanner());

  m_pages = new QTabWidget(central);
  m_pages->setObjectName(text("高级选择夹1"));
  m_pages->tabBar()->hide();  // pages are switched by the toolbar
  m_collect = new CollectPage(m_pages);
  m_pages->addTab(buildStartPage(), text("开始"));
  m_pages->addTab(m_collect, text("采集"));
  m_pages->addTab(buildSettingsTab(), text("配置"));
  m_pages->addTab(buildHelpPage(), text("帮助"));
  layout->addWidget(m_pages, 1);
  setCentralWidget(central);
  // The starting size is also the smallest; the window grows from there.
  // Fonts larger than the window was made for make both larger rather than
  // squeeze the controls.
  setMinimumSize(kStartSize.expandedTo(minimumSizeHint()));
  resize(minimumSize());
  buildSkinSliders();

  m_model = new ItemListModel(m_list, this);
  m_collect->setItemModel(m_model);
  const auto showCount = [this] {
    m_collect->itemCount->setText(QString::number(m_model->rowCount()));
  };
  connect(m_model, &QAbstractItemModel::rowsInserted, this, showCount);
  connect(m_model, &QAbstractItemModel::rowsRemoved, this, showCount);
  connect(m_model, &QAbstractItemModel::modelReset, this, showCount);
  showCount();
  auto* logLines =
      new ThreadBatch<QString>(m_collect->log, [box = m_collect->log](std::vector<QString> lines) {
        box->appendPlainText(QStringList(lines.begin(), lines.end()).join(QLatin1Char('\n')));
      });
  m_log.subscribe([logLines](const std::string& line) { logLines->push(fromGbk(line).trimmed()); });

  m_listCommands =
      std::make_unique<ItemListCommands>(m_list, *m_collectBridge, m_startup.hosts, m_startup.home);
  m_intake = std::make_unique<AddressIntake>(m_list, m_log, *m_collectBridge, m_startup.hosts,
                                             webPageFetch());
  m_addressBox = std::make_unique<AddressBox>(*m_collectBridge, *m_intake);
  m_copyRun = std::make_unique<CopyRun>(m_list, m_log, m_options, *m_copyBridge);

  nameDefaultPackage({});
  loadSettingsPage();
  restorePlacement();
  buildTray();
  connectCollectPage();
  connectListCommands();
  connectCopyCommands();

  auto* trimTimer = new QTimer(this);
  trimTimer->setObjectName(text("内存_优化"));
  connect(trimTimer, &QTimer::timeout, this, [] { trimWorkingSet(); });
  trimTimer->start(3000);

  m_news->load(makerPage(m_startup.hosts, "/news.html"));
  m_help->load(makerPage(m_startup.hosts, "/vantorhelp.html"));
}

MainWindow::~MainWindow() {
  // The address box loses the focus while the window is torn down; the
  // intake must not hear of it once it is gone.
  m_collect->blockSignals(true);
  // Workers and readers end before the controls and bridges they report to.
  m_copyRun.reset();
  m_addressBox.reset();
  m_intake.reset();
  // The model detaches from m_list when it goes, so it must go before the
  // members do, not later with the window's children.
  m_collect->itemList->setModel(nullptr);
  delete m_model;
}

QWidget* MainWindow::buildToolbar() {
  auto* strip = new QWidget(this);
  strip->setObjectName(text("透明标签3"));
  strip->setFixedHeight(64);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(6, 0, 6, 0);
  for (int k = 1; k <= 7; ++k) {
    static const char* const captions[] = {"开始页面", "单个采集", "列表采集", "店铺采集",
                                           "下载配置", "使用帮助", "退出系统"};
    auto* button = new QToolButton(strip);
    button->setObjectName(text(captions[k - 1]));
    button->setText(text(captions[k - 1]));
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
    connect(slider, &QSlider::sliderReleased, this, [this, i, slider] {
      m_skinValues[static_cast<std::size_t>(i)] = slider->value() - offsets[i];
      applySkin(*qApp, {m_skinValues[0], m_skinValues[1], m_skinValues[2]});
    });
  }
}

void MainWindow::buildTray() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  m_tray = new QSystemTrayIcon(programIcon(), this);
  m_tray->setToolTip(windowTitle().left(127));
  auto* menu = new QMenu(text("系统菜单"), this);
  menu->setObjectName(text("系统菜单"));
  menu->addAction(text("退出程序"), this, &MainWindow::confirmExit);
  m_tray->setContextMenu(menu);
  connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::DoubleClick) {
      showNormal();
      activateWindow();
    }
  });
  m_tray->show();
}

void MainWindow::showPage(int k) {
  if (k == 7) {
    confirmExit();
    return;
  }
  if (k < 1 || k > 6) return;
  const PageEntry& page = kPages[static_cast<std::size_t>(k - 1)];
  m_pages->setCurrentIndex(page.tab);
  m_bannerKind = page.banner;
  drawBanner();
  m_description->setText(text(page.description));
  if (page.addressLabel) m_collect->addressLabel->setText(text(page.addressLabel));
  if (page.mode != CollectMode::None) {
    m_addressBox->setCollectMode(page.mode);
    // The example is an address of the page's own kind, drawn like its toolbar button.
    m_collect->example->setIcon(QIcon(toolbarPicture(k, QSize(32, 32))));
    m_collect->example->setEnabled(!exampleAddress(m_startup.hosts, page.mode).empty());
  }
}

void MainWindow::drawBanner() {
  m_banner->setPixmap(bannerPicture(m_bannerKind, QSize(m_banner->width(), 48)));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_banner && event->type() == QEvent::Resize) drawBanner();
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::restorePlacement() {
  const auto placement = loadWindowPlacement(settingsFilePath(m_startup.home));
  if (!placement) return;
  const QRect saved(placement->left, placement->top, placement->width, placement->height);
  const QSize size = saved.size().expandedTo(minimumSize());
  // A screen that is gone (a second monitor unplugged) must not take the
  // window with it: the position is kept only where a screen still shows it.
  if (QGuiApplication::screenAt(saved.center())) {
    setGeometry(QRect(saved.topLeft(), size));
  } else {
    resize(size);
  }
  if (placement->maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

// Not told to the user when it fails: the placement is a convenience, and
// the settings page reports its own failures.
void MainWindow::savePlacement() {
  const QRect normal = isMaximized() ? normalGeometry() : geometry();
  saveWindowPlacement(settingsFilePath(m_startup.home),
                      {normal.x(), normal.y(), normal.width(), normal.height(), isMaximized()});
}

void MainWindow::confirmExit() {
  ExitDialog dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  savePlacement();
  m_copyRun->stop();
  // Not quit(): it asks every window to close first, and the close box of
  // this one only hides it, so quit() would be refused.
  QApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  savePlacement();
  // Without a tray the window would be lost when hidden: minimize instead.
  if (m_tray) {
    hide();
  } else {
    showMinimized();
  }
}

void MainWindow::nameDefaultPackage(const std::string& name) {
  // A path the user typed or chose stays as it is.
  if (m_collect->savePathBox->text() != m_defaultSavePath) return;
  m_packageName = name;
  m_defaultSavePath = pathString(newPackagePath(m_packageFolder, name, systemClock()));
  m_collect->savePathBox->setText(m_defaultSavePath);
}

void MainWindow::changeSavePath() {
  // The dialog answers with "/" on every system; the box shows the system's own form.
  QString chosen = QDir::toNativeSeparators(QFileDialog::getSaveFileName(
      this, QString(), m_collect->savePathBox->text(), text("逗号分隔符文件(*.csv)")));
  if (chosen.isEmpty()) return;
  chosen = withDefaultSuffix(chosen, QStringLiteral(".csv"));
  m_collect->savePathBox->setText(chosen);
  // The base name is the file name up to its first "."; a file name without
  // one has none, even when a folder name holds a ".", and the package would
  // otherwise be written over its own picture folder.
  if (QFileInfo(chosen).fileName().indexOf(QLatin1Char('.')) <= 0) {
    showMessageBox(text("提示"), text("请检查文件名是否正确！"));
    m_collect->savePathBox->clear();
  } else if (const std::string problem = savePathProblem(toPath(chosen)); !problem.empty()) {
    showMessageBox(text("提示"), fromGbk(problem));
    m_collect->savePathBox->clear();
  }
}

void MainWindow::updateCopyOptions() {
  CopyOptionValues values = m_options.values();
  applySettingsControls(m_settings->controls(), m_settingsNumbers, values);
  values.savePath = toPath(m_collect->savePathBox->text());
  m_options.set(values);
}

void MainWindow::loadSettingsPage() {
  SettingsControls controls = m_settings->controls();
  loadSettings(settingsFilePath(m_startup.home), controls, m_settingsNumbers);
  m_settings->setControls(controls);
  updateCopyOptions();
}

void MainWindow::saveSettingsPage() {
  const SettingsControls controls = m_settings->controls();
  if (const std::string problem = settingsControlsProblem(controls); !problem.empty()) {
    showMessageBox(text("提示"), fromGbk(problem));
    return;
  }
  const std::filesystem::path file = settingsFilePath(m_startup.home);
  switch (saveSettings(file, controls, m_settingsNumbers)) {
    case SaveResult::saved:
      showMessageBox(text("提示"), text("已经保存！"));
      break;
    case SaveResult::noFailureMode:
      showMessageBox(QString(), text("请设置图片下载失败处理方式"));
      break;
    case SaveResult::writeFailed:
      showMessageBox(text("提示"), text("配置无法保存：") + pathString(file));
      break;
  }
  updateCopyOptions();
}

void MainWindow::connectCollectPage() {
  CollectPage* page = m_collect;
  connect(page->addButton, &QPushButton::clicked, this, [this] { m_addressBox->addToList(); });
  connect(page->addressBox, &QLineEdit::returnPressed, this, [this] { m_addressBox->addToList(); });
  connect(page, &CollectPage::addressBoxLeft, this, [this] { m_addressBox->lostFocus(); });
  connect(page, &CollectPage::addressBoxPressed, this, [this] { m_addressBox->pressed(); });
  connect(page->changePath, &QPushButton::clicked, this, &MainWindow::changeSavePath);
  connect(page->savePathBox, &QLineEdit::textChanged, this, &MainWindow::updateCopyOptions);
}

std::vector<std::size_t> MainWindow::selectedRows() const {
  std::vector<std::size_t> rows;
  for (const QModelIndex& index : m_collect->itemList->selectionModel()->selectedRows()) {
    rows.push_back(static_cast<std::size_t>(index.row()));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::optional<std::size_t> MainWindow::currentRow() const {
  const QModelIndex current = m_collect->itemList->currentIndex();
  if (!current.isValid()) return std::nullopt;
  return static_cast<std::size_t>(current.row());
}

void MainWindow::connectListCommands() {
  CollectPage* page = m_collect;
  connect(page->deleteRows, &QPushButton::clicked, this,
          [this] { m_listCommands->deleteSelectedRows(selectedRows()); });
  connect(page->clearList, &QPushButton::clicked, this, [this] { m_listCommands->clearList(); });
  connect(page->exportList, &QPushButton::clicked, this, &MainWindow::exportList);
  connect(page->importList, &QPushButton::clicked, this, &MainWindow::importList);
  connect(page->example, &QPushButton::clicked, this,
          [this] { m_listCommands->putExampleAddress(*m_collectBridge, m_intake->collectMode()); });

  m_listMenu = new QMenu(text("列表菜单"), this);
  m_listMenu->setObjectName(text("列表菜单"));
  m_listMenu->addAction(text("导出宝贝列表"), this, &MainWindow::exportList);
  m_listMenu->addAction(text(kOpenLinkEntry), this, [this] {
    const std::string address = m_listCommands->webAddress(currentRow());
    if (!address.empty() && !QDesktopServices::openUrl(QUrl(fromGbk(address)))) {
      showMessageBox(text("提示"), text("没有找到能打开网页的浏览器，宝贝链接未能打开。"));
    }
  });
  m_listMenu->addAction(text(kOpenListEntry), this, [this] {
    const auto file = m_listCommands->writeSpreadsheet();
    if (!file || QDesktopServices::openUrl(QUrl::fromLocalFile(pathString(*file)))) return;
    // Nothing will read the workbook: it is not left behind.
    std::error_code ignored;
    std::filesystem::remove(*file, ignored);
    showMessageBox(text("提示"), text("没有找到能打开表格文件的程序，宝贝列表未能打开。"));
  });
  m_listMenu->addSeparator();
  m_listMenu->addAction(text("复制宝贝地址"), this, [this] {
    QApplication::clipboard()->setText(fromGbk(m_listCommands->itemAddress(currentRow())));
  });
  m_listMenu->addAction(text("复制宝贝名称"), this, [this] {
    QApplication::clipboard()->setText(fromGbk(m_listCommands->itemName(currentRow())));
  });
  m_listMenu->addAction(text("删除选中宝贝"), this,
                        [this] { m_listCommands->deleteSelectedRows(selectedRows()); });
  m_listMenu->addSeparator();
  m_retryFailed =
      m_listMenu->addAction(text("重新复制失败的宝贝"), this, &MainWindow::retryFailedRows);
  m_retryFailed->setObjectName(text("重新复制失败的宝贝"));
  connect(m_model, &ItemListModel::failedRowsChanged, this, &MainWindow::updateRetryAction);
  updateRetryAction();
  connect(page->itemList, &QTableView::customContextMenuRequested, this, &MainWindow::showListMenu);
}

void MainWindow::showListMenu(const QPoint& position) {
  m_listMenu->popup(m_collect->itemList->viewport()->mapToGlobal(position));
}

void MainWindow::exportList() {
  if (!m_listCommands->hasRows()) return;
  const QString file =
      QFileDialog::getSaveFileName(this, QString(), QString(), text("宝贝列表文件(*.txt)"));
  if (file.isEmpty()) return;
  m_listCommands->exportList(toPath(withDefaultSuffix(file, QStringLiteral(".txt"))));
}

void MainWindow::importList() {
  const QString file =
      QFileDialog::getOpenFileName(this, QString(), QString(), text("宝贝列表文件(*.txt)"));
  if (file.isEmpty() || !m_listCommands->importList(toPath(file))) return;
  nameDefaultPackage(toGbk(QFileInfo(file).completeBaseName()));
}

void MainWindow::connectCopyCommands() {
  CollectPage* page = m_collect;
  connect(page->start, &QPushButton::clicked, this, [this] { startCopy(); });
  connect(page->pause, &QPushButton::clicked, this, [this] { m_copyRun->togglePause(); });
  connect(page->stop, &QPushButton::clicked, this, [this] { stopCopy(); });
  connect(page->totals, &QPushButton::clicked, this,
          [this] { showCompletion(m_copyRun->lastTotals()); });
}

std::shared_ptr<ItemStep> MainWindow::makePipeline() {
  return std::make_shared<ItemPipeline>(
      m_startup.credentials, PipelineHosts{m_startup.hosts.gateway, m_startup.hosts.mall},
      m_options, systemClock(), networkAccess());
}

void MainWindow::startCopy(std::optional<std::vector<ItemListRow>> rows) {
  updateCopyOptions();
  const std::string problem = copyOptionProblem(m_options);
  if (!problem.empty()) {
    showMessageBox(text("提示"), fromGbk(problem));
    return;
  }
  const std::vector<ItemListRow> runRows = rows ? *rows : m_list.rows();
  const std::filesystem::path package = m_options.savePath();
  JournalStart journal = JournalStart::fresh;
  // An empty list or save path is refused by the run itself.
  if (!runRows.empty() && !package.empty() && !m_copyRun->running()) {
    const std::optional<JournalStart> chosen = chooseJournalStart(runRows, package);
    if (!chosen) return;
    std::error_code ignored;
    if (*chosen == JournalStart::fresh && std::filesystem::exists(package, ignored) &&
        !askToReplacePackage(this, package)) {
      return;
    }
    journal = *chosen;
  }
  m_copyRun->start(makePipeline(), std::move(rows), journal);
}

std::optional<JournalStart> MainWindow::chooseJournalStart(std::vector<ItemListRow> rows,
                                                           const std::filesystem::path& package) {
  std::string unreadable;  // a journal cut off as its run began is replaced
  const std::optional<JournalContents> prior = readJournal(journalPath(package), unreadable);
  // Nothing finished, nothing to lose.
  if (!prior || prior->items.empty()) return JournalStart::fresh;
  dropRepeatedIds(rows);
  const RunMismatch mismatch =
      definitionMismatch(prior->definition, runDefinition(rows, m_options));
  switch (askAboutUnfinishedRun(this, *prior, mismatch)) {
    case UnfinishedRunChoice::resume:
      return JournalStart::resume;
    case UnfinishedRunChoice::restart:
      return JournalStart::fresh;
    case UnfinishedRunChoice::cancel:
      break;
  }
  return std::nullopt;
}

void MainWindow::stopCopy() {
  if (!m_copyRun->running()) return;
  m_copyRun->stop();
  // No report of the stopped run reaches the window any more, so the count
  // is final.
  // The journal stays when an item finished: the run can be continued.
  const bool kept = std::filesystem::exists(journalPath(m_copyRun->lastTotals().packagePath));
  m_log.append(toGbk(text("已停止：完成 %1 个，未生成数据包").arg(m_copyBridge->rowsDone()) +
                     (kept ? text("；已完成的宝贝已保留，再点“生成数据包”可以继续") : QString())));
}

void MainWindow::retryFailedRows() {
  if (!m_model->hasFailedRows() || m_copyRun->running()) return;
  const std::filesystem::path package = m_markedPackage;
  // The package keeps its name: the retry replaces it.
  m_collect->savePathBox->setText(pathString(package));
  std::error_code ignored;
  if (!std::filesystem::exists(package, ignored)) {
    startCopy(m_model->failedRows());
    return;
  }
  updateCopyOptions();
  if (const std::string options = copyOptionProblem(m_options); !options.empty()) {
    showMessageBox(text("提示"), fromGbk(options));
    return;
  }
  std::string problem;
  std::optional<RetryPlan> plan = readRetryPlan(package, problem);
  if (!plan) {
    showMessageBox(text("提示"), text("无法重新复制：") + QString::fromUtf8(problem));
    return;
  }
  // The rows replaced keep the package's format.
  CopyOptionValues values = m_options.values();
  values.packageFormat = plan->format;
  m_options.set(values);
  const std::optional<JournalStart> journal = chooseJournalStart(plan->rows, package);
  if (!journal) return;
  if (*journal == JournalStart::fresh && !writeRetryJournal(*plan, package, m_options, problem)) {
    showMessageBox(text("提示"), text("复制日志无法写入：") + QString::fromUtf8(problem));
    return;
  }
  m_copyRun->start(makePipeline(), std::move(plan->rows), JournalStart::resume);
}

// Retrying needs marked rows and no run going on.
void MainWindow::updateRetryAction() {
  m_retryFailed->setEnabled(m_model->hasFailedRows() && m_collect->start->isEnabled());
}

void MainWindow::showCompletion(const CompletionTotals& totals) {
  if (m_completion) m_completion->close();
  m_completion = new CompletionWindow(totals, this);
  m_completion->show();
}

void MainWindow::showMessageBox(const QString& title, const QString& message) {
  QMessageBox box(QMessageBox::Information, title, message, QMessageBox::Ok, this);
  box.exec();
}

void MainWindow::postMessageBox(const std::string& title, const std::string& message) {
  onWindowThread([this, title, message] { showMessageBox(fromGbk(title), fromGbk(message)); });
}

}  // namespace tessaly
