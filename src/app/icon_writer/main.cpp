// Writes the program's icon as PNG files for the desktop entry, one per size
// in the icon-theme layout: OUTPUT/NxN/apps/tessaly.png. Runs at build time.
// Usage: tessaly-icons OUTPUT
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "app/artwork.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  // Drawing needs no screen; the build machine may have none.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString output = QString::fromLocal8Bit(argv[1]);
  for (int side : tessaly::kProgramIconSizes) {
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(output).arg(side);
    const QString file = folder + QStringLiteral("/tessaly.png");
    if (!QDir().mkpath(folder) || !tessaly::programPicture(side).save(file)) {
      std::fprintf(stderr, "cannot write %s\n", file.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
