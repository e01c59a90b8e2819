/*
 * Converts between filesystem paths and QStrings through UTF-16, and adds a default suffix to a
 * file name.
 */
#include "app/qt_path.h"

#include <QFileInfo>

namespace tessaly {

QString pathString(std::filesystem::path path) {
  // make_preferred works on the by-value copy, turning separators into the system's own.
  return QString::fromStdU16String(path.make_preferred().u16string());
}

std::filesystem::path toPath(const QString& text) {
  return std::filesystem::path(text.toStdU16String());
}

QString withDefaultSuffix(const QString& file, const QString& suffix) {
  return QFileInfo(file).fileName().contains(QLatin1Char('.')) ? file : file + suffix;
}

}  // namespace tessaly
