#include <gtest/gtest.h>

#include <QApplication>

// Qt keeps the pointer device's last event points and accessibility
// interfaces until the process ends; they are not the program's leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:QMutableEventPoint::detach\n"
         "leak:QSinglePointEvent::QSinglePointEvent\n"
         "leak:QAccessibleObject::QAccessibleObject\n";
}

// One QApplication for every test; the offscreen platform unless the caller
// chose another (the screenshot is taken under Xvfb with xcb).
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // The window hides to the tray; closing windows never ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
