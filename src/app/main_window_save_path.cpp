#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>

#include "app/collect_page.h"
#include "app/main_window.h"
#include "app/qt_path.h"
#include "app/qt_text.h"
#include "copy/package_paths.h"
#include "copy/save_path.h"
#include "settings/host_config.h"
#include "text/clock.h"

namespace tessaly {

// The home folder, but for an installed program, whose home is a hidden
// folder, the user's documents folder.
std::filesystem::path MainWindow::defaultPackageFolder(const std::filesystem::path& home) {
  if (!isUserDataHome(home)) return home;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return documents.isEmpty() ? home : toPath(documents);
}

void MainWindow::nameDefaultPackage(const std::string& name) {
  // A path the user typed or chose stays as it is.
  if (m_collect->savePathBox->text() != m_defaultSavePath) return;
  m_packageName = name;
  m_defaultSavePath = pathString(newPackagePath(m_packageFolder, name, systemClock()));
  m_collect->savePathBox->setText(m_defaultSavePath);
}

void MainWindow::changeSavePath() {
  // The dialog answers with "/" on every system; the box shows the system's own form.
  QString chosen = QDir::toNativeSeparators(QFileDialog::getSaveFileName(
      this, QString(), m_collect->savePathBox->text(), text("逗号分隔符文件(*.csv)")));
  if (chosen.isEmpty()) return;
  chosen = pathString(packageFileFor(toPath(chosen)));
  m_collect->savePathBox->setText(chosen);
  if (const Result<void> checked = checkSavePath(toPath(chosen)); !checked) {
    showMessageBox(text("提示"), fromGbk(checked.failure().detail));
    m_collect->savePathBox->clear();
  }
}

}  // namespace tessaly
