/*
 * Starts the GUI program: it refuses to run without a display, sets up the application and its
 * translations, then hands control to the start-up sequence and the event loop.
 */
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/display_check.h"
#include "app/qt_translations.h"
#include "app/startup.h"
#include "settings/host_config.h"

int main(int argc, char** argv) {
  const auto lookup = [](const char* name) -> const char* { return std::getenv(name); };
  if (!tessaly::hasDisplay(lookup, {argv, static_cast<std::size_t>(argc)},
                           tessaly::xServerAnswers)) {
    std::fputs("tessaly: no display found; use tessaly-cli, or xvfb-run tessaly\n", stderr);
    // The check runs before QApplication is built, so a missing display ends with a plain message
    // and exit code 1.
    return 1;
  }
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Tessaly"));
  tessaly::installQtTranslations(app);
  // The window hides to the tray; only the exit confirmation ends the program.
  app.setQuitOnLastWindowClosed(false);

  tessaly::Startup startup(tessaly::preparedTessalyHome(tessaly::programFilePath(argv[0])));
  // A start-up that reports failure ends the event loop; a successful one leaves it running.
  QObject::connect(&startup, &tessaly::Startup::finished, &app, [](bool started) {
    if (!started) QApplication::exit(0);
  });
  startup.begin();
  return app.exec();
}
