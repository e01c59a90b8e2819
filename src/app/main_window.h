#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "api/credential_list.h"
#include "app/artwork.h"
#include "collect/collect_front_end.h"
#include "copy/copy_front_end.h"
#include "copy/copy_options.h"
#include "copy/copy_run.h"
#include "settings/host_config.h"
#include "settings/settings_file.h"
#include "shared/item_list.h"
#include "shared/operation_log.h"

class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTabWidget;

namespace tessaly {

class AddressBox;
class AddressIntake;
class CollectPage;
class CompletionWindow;
class CopyRun;
class ItemListCommands;
class ItemListModel;
class RemotePage;
class SettingsPage;

// What start-up hands to the main window.
struct StartupData {
  std::filesystem::path home;  // holds options/
  HostConfig hosts;
  CredentialList credentials;
};

// The main window "Tessaly V3.08": the toolbar, the page banner and the four
// pages, the tray icon and the exit confirmation. It binds the core's copy
// run, address intake and list commands to the controls and is their front
// end: calls from worker and reader threads are forwarded to the window's
// thread, and none of them outlives the window.
// The list menu's entries that hand a row's address or the list to the
// system. Windows has IE and Excel; elsewhere they say what opens them.
#ifdef _WIN32
inline constexpr const char* kOpenLinkEntry = "用IE打开宝贝链接";
inline constexpr const char* kOpenListEntry = "用EXCEL打开宝贝列表";
#else
inline constexpr const char* kOpenLinkEntry = "用浏览器打开宝贝链接";
inline constexpr const char* kOpenListEntry = "用表格程序打开宝贝列表";
#endif

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(StartupData startup, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Toolbar button k (1..7).
  void showPage(int k);
  // Asks "退出程序？"; ends the program (after stopping a run) on "确 定".
  void confirmExit();

  ItemList& itemList() { return m_list; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The window's parts by job, each in a file of its own.

  // Toolbar pages (main_window_pages.cpp): the toolbar, the banner, the
  // start and help pages and the hidden skin sliders.
  QWidget* buildToolbar();
  QWidget* buildBanner();
  QWidget* buildStartPage();
  QWidget* buildSettingsTab();
  QWidget* buildHelpPage();
  void buildSkinSliders();
  void loadRemotePages();
  void drawBanner();

  // The collect page's address box and save path (main_window_collect.cpp).
  void connectCollectPage();

  // The save-path rule (main_window_save_path.cpp).
  // Where new packages go by default for the home folder `home`.
  static std::filesystem::path defaultPackageFolder(const std::filesystem::path& home);
  // Puts a new package path named after `name` (GBK; the shop's or the
  // list file's, empty before either is known) into the save-path box,
  // unless the box holds a path other than the last one put there this way.
  void nameDefaultPackage(const std::string& name);
  // "更改": a path chosen in the save dialog, ".csv" added, or refused.
  void changeSavePath();

  // The item list's buttons and menu (main_window_list.cpp).
  void connectListCommands();
  void showListMenu(const QPoint& position);
  std::vector<std::size_t> selectedRows() const;
  std::optional<std::size_t> currentRow() const;
  void exportList();
  void importList();

  // The run wiring (main_window_run.cpp).
  void connectCopyCommands();
  // "开始": the whole list, or only `rows`. Asks first about an unfinished
  // run of the package and about replacing an existing package.
  void startCopy(std::optional<std::vector<ItemListRow>> rows = std::nullopt);
  // How a run of `rows` into `package` treats the journal of an unfinished
  // run there, as the user chose; nothing when cancelled.
  std::optional<JournalStart> chooseJournalStart(std::vector<ItemListRow> rows,
                                                 const std::filesystem::path& package);
  std::shared_ptr<ItemStep> makePipeline();
  // The pause button: its caption "暂停" holds the run's workers and reads
  // "继续" after; any other caption lets them go on and reads "暂停".
  void togglePause();
  // "停止": ends the run and says in the log how far it came.
  void stopCopy();
  // "重新复制失败的宝贝": the failed items of the package whose failures
  // are marked copied again into that same package, their rows replaced and
  // its failure report rewritten (retry in place). Without that package
  // (nothing was read), the marked rows are copied to its name.
  void retryFailedRows();
  void updateRetryAction();
  void showCompletion(const CompletionTotals& totals);

  // The window itself (main_window.cpp).
  void buildTray();
  // The size, position and maximized state of the last start, kept in the
  // settings file.
  void restorePlacement();
  void savePlacement();
  void updateCopyOptions();
  void loadSettingsPage();
  void saveSettingsPage();
  void showMessageBox(const QString& title, const QString& text);
  // showMessageBox for GBK texts from any thread.
  void postMessageBox(const std::string& title, const std::string& text);

  // Runs `task` on the window's thread, unless the window is gone by then
  // (main_window_bridges.h).
  template <typename Task>
  void onWindowThread(Task task);

  class CopyBridge;
  class CollectBridge;
  friend class CopyBridge;
  friend class CollectBridge;

  StartupData m_startup;
  std::filesystem::path m_packageFolder;  // where new packages go by default
  QString m_defaultSavePath;              // the box's text as nameDefaultPackage left it
  std::string m_packageName;              // GBK; what the default package is named after
  ItemList m_list;
  OperationLog m_log;
  MemoryCopyOptions m_options;
  SettingsNumbers m_settingsNumbers;

  QLabel* m_banner = nullptr;       // 画板8
  QLabel* m_description = nullptr;  // 透明标签14
  Banner m_bannerKind = Banner::start;
  QTabWidget* m_pages = nullptr;  // 高级选择夹1
  CollectPage* m_collect = nullptr;
  SettingsPage* m_settings = nullptr;
  RemotePage* m_news = nullptr;  // 超文本浏览框1
  RemotePage* m_help = nullptr;  // 超文本浏览框2
  ItemListModel* m_model = nullptr;
  QMenu* m_listMenu = nullptr;
  QAction* m_retryFailed = nullptr;
  QSystemTrayIcon* m_tray = nullptr;
  std::array<int, 3> m_skinValues{};  // hue, saturation, brightness of the sliders
  QPointer<CompletionWindow> m_completion;
  std::filesystem::path m_markedPackage;  // the package of the marked failures

  std::unique_ptr<CopyBridge> m_copyBridge;
  std::unique_ptr<CollectBridge> m_collectBridge;
  std::unique_ptr<ItemListCommands> m_listCommands;
  std::unique_ptr<AddressIntake> m_intake;
  std::unique_ptr<AddressBox> m_addressBox;
  std::unique_ptr<CopyRun> m_copyRun;
};

}  // namespace tessaly
