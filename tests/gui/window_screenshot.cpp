// Saves the README's pictures of the desktop program as a user sees it:
// starts the sandbox in this process, opens the main window on a home folder
// pointing at it, and grabs the start page, the shop page after collecting
// the sandbox's first shop through the real intake, the settings page, and
// the completion window after copying that shop.
// Usage: gui_screenshot OUTPUT_FOLDER
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <filesystem>

#include "app/completion_window.h"
#include "app/main_window.h"
#include "app/skin.h"
#include "sandbox/catalogue.h"
#include "sandbox/sandbox_server.h"
#include "settings/host_config.h"

namespace {

QString utf8(const char* text) { return QString::fromUtf8(text); }

// Lets the window paint, then saves what it draws; 256 colours keep the
// files small without visible loss on these flat pictures.
bool save(QWidget& widget, const QString& folder, const char* name) {
  QTest::qWait(300);
  const QString file = folder + QLatin1Char('/') + QString::fromLatin1(name);
  const QImage picture = widget.grab().toImage().convertToFormat(QImage::Format_Indexed8);
  if (picture.save(file)) {
    std::printf("wrote %s\n", file.toLocal8Bit().constData());
    return true;
  }
  std::fprintf(stderr, "cannot write %s\n", file.toLocal8Bit().constData());
  return false;
}

bool waitFor(const std::function<bool()>& done, const char* what) {
  if (QTest::qWaitFor(done, 60000)) return true;
  std::fprintf(stderr, "%s did not happen\n", what);
  return false;
}

bool takePictures(tessaly::MainWindow& window, const tessaly::SandboxServer& sandbox,
                  const QString& folder) {
  window.show();
  if (!QTest::qWaitForWindowExposed(&window) || !save(window, folder, "start-page.png")) {
    return false;
  }

  window.showPage(4);
  window.findChild<QLineEdit*>(utf8("编辑框1"))
      ->setText(QString::fromStdString("http://" + sandbox.hostName("shop1") + "/index.htm"));
  window.findChild<QPushButton*>(utf8("添加到列表"))->click();
  auto* count = window.findChild<QLabel*>(utf8("透明标签4"));
  const auto expected = QString::number(sandbox.catalogue().itemsOfShop(1).size());
  if (!waitFor([&] { return count->text() == expected; }, "collecting the shop") ||
      !save(window, folder, "shop-page.png")) {
    return false;
  }

  window.showPage(5);
  if (!save(window, folder, "settings-page.png")) return false;

  window.showPage(4);
  window.findChild<QPushButton*>(utf8("开始"))->click();
  tessaly::CompletionWindow* completion = nullptr;
  if (!waitFor(
          [&] {
            completion = window.findChild<tessaly::CompletionWindow*>();
            return completion && completion->isVisible();
          },
          "copying the shop")) {
    return false;
  }
  return save(*completion, folder, "completion-window.png");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  tessaly::applySkin(app, tessaly::kStartupSkin);  // as start-up does

  tessaly::SandboxServer sandbox;
  if (!sandbox.start()) {
    std::fprintf(stderr, "sandbox: %s\n", sandbox.errorText().c_str());
    return 1;
  }
  const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                     ("tessaly-screenshot-" + std::to_string(sandbox.port()));
  std::filesystem::create_directories(home);
  if (!sandbox.writeHome(home)) return 1;

  std::vector<tessaly::CredentialSet> sets;
  for (const auto& c : sandbox.credentials()) sets.push_back({c.appKey, c.appSecret});
  bool taken = false;
  {
    tessaly::MainWindow window(tessaly::StartupData{home, tessaly::loadHostConfig(home),
                                                    tessaly::CredentialList(std::move(sets))});
    taken = takePictures(window, sandbox, QString::fromLocal8Bit(argv[1]));
  }
  std::filesystem::remove_all(home);
  return taken ? 0 : 1;
}
