#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include "gui/window_fixture.h"

namespace tessaly::gui_test {
namespace {

// The tray icon's part of the window. They need a system tray, which the
// offscreen platform has not: scripts/tray-tests.sh runs them under Xvfb
// with a tray host, scripts/windows-tests.sh under Wine on Xvfb, both with
// TESSALY_REQUIRE_TRAY set, so a missing tray fails there instead of
// skipping.
class TrayTest : public WindowTest {
 protected:
  void SetUp() override {
    const auto available = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    if (!qEnvironmentVariableIsSet("TESSALY_REQUIRE_TRAY")) {
      if (!available()) GTEST_SKIP() << "no system tray on this display";
    } else {
      // The tray host may still be starting.
      ASSERT_TRUE(available() || waitFor(available, 15000)) << "no system tray on this display";
    }
    WindowTest::SetUp();
  }

  QSystemTrayIcon* tray() { return window().findChild<QSystemTrayIcon*>(); }
};

TEST_F(TrayTest, CloseBoxHidesAndADoubleClickBringsTheWindowBack) {
  ASSERT_NE(tray(), nullptr);
  EXPECT_TRUE(tray()->isVisible());

  EXPECT_FALSE(window().close());
  EXPECT_FALSE(window().isVisible());

  Q_EMIT tray()->activated(QSystemTrayIcon::Trigger);
  QTest::qWait(100);
  EXPECT_FALSE(window().isVisible()) << "a single click leaves it in the tray";

  Q_EMIT tray()->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(waitFor([&] { return window().isVisible() && !window().isMinimized(); }));
}

TEST_F(TrayTest, SystemMenuEndsTheProgramThroughTheConfirmation) {
  ASSERT_NE(tray(), nullptr);
  QMenu* menu = tray()->contextMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), qs("系统菜单"));
  ASSERT_EQ(menu->actions().size(), 1);
  QAction* exit = menu->actions().front();
  EXPECT_EQ(exit->text(), qs("退出程序"));

  window().close();  // from the tray, with the window put away
  bool asked = false;
  m_answerer.onOtherDialog = [&](QWidget* dialog) {
    asked = dialog->windowTitle() == qs("退出程序？");
    if (auto* ok = dialog->findChild<QPushButton*>(qs("exitOk")))
      QTest::mouseClick(ok, Qt::LeftButton);
  };
  QTimer::singleShot(0, exit, &QAction::trigger);
  QObject guard;  // ends the loop should the confirmation not
  QTimer::singleShot(5000, &guard, [] { QApplication::exit(99); });

  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace tessaly::gui_test
