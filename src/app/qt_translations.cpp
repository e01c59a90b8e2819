/*
 * Installs Qt's own Chinese translator, trying two folders in order.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tessaly {

QTranslator* installQtTranslations(QCoreApplication& app) {
  const QString folders[] = {
      QLibraryInfo::path(QLibraryInfo::TranslationsPath),
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
  };
  // The program speaks Chinese whatever the system's language is.
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  for (const QString& folder : folders) {
    auto* translator = new QTranslator(&app);
    // load builds names from the locale, prefix "qtbase" and separator "_", such as qtbase_zh_CN,
    // and the first folder that has one wins.
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
      QCoreApplication::installTranslator(translator);
      return translator;
    }
    // A translator that found no file is deleted, so none is left behind for the later search.
    delete translator;
  }
  return nullptr;
}

}  // namespace tessaly
