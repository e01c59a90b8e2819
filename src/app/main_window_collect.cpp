/*
 * Implements the collect bridge, which lets collection code read and set the address box and
 * report progress, messages and list names. It also wires the collect page's controls to the
 * address box and the save path. Calls that may come from reader threads go through onWindowThread
 * or a latest-value batch. text and setText touch the box directly, so they must run on the
 * window's thread.
 */
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "app/collect_page.h"
#include "app/main_window_bridges.h"
#include "app/qt_text.h"
#include "collect/address_box.h"

namespace tessaly {

MainWindow::CollectBridge::CollectBridge(MainWindow& window) : m_window(window) {
  m_progress =
      latestValueBatch<CollectProgress>(&window, [&window](const CollectProgress& progress) {
        QProgressBar* bar = window.m_collect->collectProgress;
        // A pageTotal of 0 would give a range of 0..0, which QProgressBar shows as busy; the floor
        // of 1 keeps a plain bar standing at 0.
        bar->setRange(0, std::max(progress.pageTotal, 1));
        bar->setValue(progress.pagesRead);
      });
}

std::string MainWindow::CollectBridge::text() const {
  return toGbk(m_window.m_collect->addressBox->text());
}

void MainWindow::CollectBridge::setText(const std::string& address) {
  m_window.m_collect->addressBox->setText(fromGbk(address));
}

void MainWindow::CollectBridge::setAddButtonEnabled(bool enabled) {
  m_window.onWindowThread(
      [w = &m_window, enabled] { w->m_collect->addButton->setEnabled(enabled); });
}

void MainWindow::CollectBridge::showProgress(const CollectProgress& progress) {
  m_progress->push(progress);
}

void MainWindow::CollectBridge::showMessage(const std::string& title, const std::string& message) {
  m_window.postMessageBox(title, message);
}

void MainWindow::CollectBridge::setListName(const std::string& name) {
  m_window.onWindowThread([w = &m_window, name] { w->nameDefaultPackage(name); });
}

void MainWindow::connectCollectPage() {
  CollectPage* page = m_collect;
  connect(page->addButton, &QPushButton::clicked, this, [this] { m_addressBox->addToList(); });
  connect(page->addressBox, &QLineEdit::returnPressed, this, [this] { m_addressBox->addToList(); });
  connect(page, &CollectPage::addressBoxLeft, this, [this] { m_addressBox->lostFocus(); });
  connect(page, &CollectPage::addressBoxPressed, this, [this] { m_addressBox->pressed(); });
  connect(page->changePath, &QPushButton::clicked, this, &MainWindow::changeSavePath);
  // Every edit to the save path is pushed into the copy options at once.
  connect(page->savePathBox, &QLineEdit::textChanged, this, &MainWindow::updateCopyOptions);
}

}  // namespace tessaly
