#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>

#include "app/collect_page.h"
#include "app/main_window.h"
#include "app/qt_path.h"
#include "app/qt_text.h"
#include "copy/package_paths.h"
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
  chosen = withDefaultSuffix(chosen, QStringLiteral(".csv"));
  m_collect->savePathBox->setText(chosen);
  // The base name is the file name up to its first "."; a file name without
  // one has none, even when a folder name holds a ".", and the package would
  // otherwise be written over its own picture folder.
  if (QFileInfo(chosen).fileName().indexOf(QLatin1Char('.')) <= 0) {
    showMessageBox(text("提示"), text("请检查文件名是否正确！"));
    m_collect->savePathBox->clear();
  } else if (const std::string problem = savePathProblem(toPath(chosen)); !problem.empty()) {
    showMessageBox(text("提示"), fromGbk(problem));
    m_collect->savePathBox->clear();
  }
}

}  // namespace tessaly
