// Saves a picture of the main window as a user sees it after collecting a
// shop: starts the sandbox in this process, opens the collection page in
// shop mode, collects the sandbox's first shop through the real intake and
// grabs the window. Usage: gui_screenshot OUTPUT.png
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <filesystem>

#include "app/main_window.h"
#include "app/skin.h"
#include "sandbox/catalogue.h"
#include "sandbox/sandbox_server.h"
#include "settings/host_config.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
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
  int status = 0;
  {
    tessaly::MainWindow window(tessaly::StartupData{home, tessaly::loadHostConfig(home),
                                                    tessaly::CredentialList(std::move(sets))});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    window.showPage(4);
    auto* address = window.findChild<QLineEdit*>(QString::fromUtf8("编辑框1"));
    auto* add = window.findChild<QPushButton*>(QString::fromUtf8("添加到列表"));
    auto* count = window.findChild<QLabel*>(QString::fromUtf8("透明标签4"));
    address->setText(QString::fromStdString("http://" + sandbox.hostName("shop1") + "/index.htm"));
    add->click();
    const auto expected = QString::number(sandbox.catalogue().itemsOfShop(1).size());
    if (!QTest::qWaitFor([&] { return count->text() == expected; }, 60000)) {
      std::fprintf(stderr, "collection did not finish: %s rows\n",
                   count->text().toUtf8().constData());
      status = 1;
    }
    QTest::qWait(300);  // let the list and the log paint
    if (status == 0 && !window.grab().save(QString::fromLocal8Bit(argv[1]))) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      status = 1;
    }
  }
  std::filesystem::remove_all(home);
  return status;
}
