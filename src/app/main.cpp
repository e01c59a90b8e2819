#include <QApplication>

#include "app/startup.h"
#include "settings/host_config.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Tessaly"));
  // The window hides to the tray; only the exit confirmation ends the program.
  app.setQuitOnLastWindowClosed(false);

  tessaly::Startup startup(tessaly::tessalyHome(tessaly::programFilePath(argv[0])));
  QObject::connect(&startup, &tessaly::Startup::finished, &app, [](bool started) {
    if (!started) QApplication::exit(0);
  });
  startup.begin();
  return app.exec();
}
