#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/artwork.h"
#include "app/collect_page.h"
#include "app/completion_window.h"
#include "app/exit_dialog.h"
#include "app/item_list_model.h"
#include "app/main_window_bridges.h"
#include "app/qt_path.h"
#include "app/qt_text.h"
#include "app/settings_page.h"
#include "app/thread_batch.h"
#include "collect/address_box.h"
#include "collect/address_intake.h"
#include "collect/item_list_commands.h"
#include "collect/page_fetch.h"
#include "copy/copy_run.h"
#include "copy/options_from_settings.h"
#include "settings/window_placement.h"
#include "shared/process_resources.h"

namespace tessaly {
namespace {

const QSize kStartSize(703, 618);

}  // namespace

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

  loadRemotePages();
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
  if (const Result<void> checked = checkSettingsControls(controls); !checked) {
    showMessageBox(text("提示"), fromGbk(checked.failure().detail));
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

void MainWindow::showMessageBox(const QString& title, const QString& message) {
  QMessageBox box(QMessageBox::Information, title, message, QMessageBox::Ok, this);
  box.exec();
}

void MainWindow::postMessageBox(const std::string& title, const std::string& message) {
  onWindowThread([this, title, message] { showMessageBox(fromGbk(title), fromGbk(message)); });
}

}  // namespace tessaly
