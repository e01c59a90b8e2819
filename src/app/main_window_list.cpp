/*
 * Wires the item list's buttons and context menu to the list commands, and handles export, import
 * and the row lookups they need. Row indexes come from the view's selection and current index and
 * reach the commands as plain sizes. The retry entry follows the model's failure marks through
 * failedRowsChanged.
 */
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <algorithm>

#include "app/collect_page.h"
#include "app/item_list_model.h"
#include "app/main_window.h"
#include "app/main_window_bridges.h"
#include "app/qt_path.h"
#include "app/qt_text.h"
#include "collect/address_intake.h"
#include "collect/item_list_commands.h"

namespace tessaly {

std::vector<std::size_t> MainWindow::selectedRows() const {
  std::vector<std::size_t> rows;
  for (const QModelIndex& index : m_collect->itemList->selectionModel()->selectedRows()) {
    rows.push_back(static_cast<std::size_t>(index.row()));
  }
  // selectedRows gives one index per selected row in selection order; sorting hands the commands
  // ascending indexes, so picking rows 5 then 2 yields 2, 5.
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::optional<std::size_t> MainWindow::currentRow() const {
  const QModelIndex current = m_collect->itemList->currentIndex();
  // With no current row the commands receive nullopt as is.
  if (!current.isValid()) return std::nullopt;
  return static_cast<std::size_t>(current.row());
}

void MainWindow::connectListCommands() {
  CollectPage* page = m_collect;
  connect(page->deleteRows, &QPushButton::clicked, this,
          [this] { m_listCommands->deleteSelectedRows(selectedRows()); });
  connect(page->clearList, &QPushButton::clicked, this, [this] { m_listCommands->clearList(); });
  connect(page->exportList, &QPushButton::clicked, this, &MainWindow::exportList);
  connect(page->importList, &QPushButton::clicked, this, &MainWindow::importList);
  connect(page->example, &QPushButton::clicked, this,
          [this] { m_listCommands->putExampleAddress(*m_collectBridge, m_intake->collectMode()); });

  m_listMenu = new QMenu(text("列表菜单"), this);
  m_listMenu->setObjectName(text("列表菜单"));
  m_listMenu->addAction(text("导出宝贝列表"), this, &MainWindow::exportList);
  m_listMenu->addAction(text(kOpenLinkEntry), this, [this] {
    const std::string address = m_listCommands->webAddress(currentRow());
    // An empty address opens nothing and says nothing; the message shows only when opening a
    // non-empty address fails.
    if (!address.empty() && !QDesktopServices::openUrl(QUrl(fromGbk(address)))) {
      showMessageBox(text("提示"), text("没有找到能打开网页的浏览器，宝贝链接未能打开。"));
    }
  });
  m_listMenu->addAction(text(kOpenListEntry), this, [this] {
    const auto file = m_listCommands->writeSpreadsheet();
    // Returns quietly when no file was written or when it opened; the removal and the message
    // below run only when opening failed.
    if (!file || QDesktopServices::openUrl(QUrl::fromLocalFile(pathString(*file)))) return;
    // Nothing will read the workbook: it is not left behind.
    std::error_code ignored;
    std::filesystem::remove(*file, ignored);
    showMessageBox(text("提示"), text("没有找到能打开表格文件的程序，宝贝列表未能打开。"));
  });
  m_listMenu->addSeparator();
  m_listMenu->addAction(text("复制宝贝地址"), this, [this] {
    QApplication::clipboard()->setText(fromGbk(m_listCommands->itemAddress(currentRow())));
  });
  m_listMenu->addAction(text("复制宝贝名称"), this, [this] {
    QApplication::clipboard()->setText(fromGbk(m_listCommands->itemName(currentRow())));
  });
  m_listMenu->addAction(text("删除选中宝贝"), this,
                        [this] { m_listCommands->deleteSelectedRows(selectedRows()); });
  m_listMenu->addSeparator();
  m_retryFailed =
      m_listMenu->addAction(text("重新复制失败的宝贝"), this, &MainWindow::retryFailedRows);
  m_retryFailed->setObjectName(text("重新复制失败的宝贝"));
  // updateRetryAction runs once now and again on every change of the marks, so the entry matches
  // the marks from the start.
  connect(m_model, &ItemListModel::failedRowsChanged, this, &MainWindow::updateRetryAction);
  updateRetryAction();
  connect(page->itemList, &QTableView::customContextMenuRequested, this, &MainWindow::showListMenu);
}

void MainWindow::showListMenu(const QPoint& position) {
  m_listMenu->popup(m_collect->itemList->viewport()->mapToGlobal(position));
}

void MainWindow::exportList() {
  if (!m_listCommands->hasRows()) return;
  const QString file =
      QFileDialog::getSaveFileName(this, QString(), QString(), text("宝贝列表文件(*.txt)"));
  if (file.isEmpty()) return;
  // The chosen name passes through withDefaultSuffix with ".txt" before the export.
  m_listCommands->exportList(toPath(withDefaultSuffix(file, QStringLiteral(".txt"))));
}

void MainWindow::importList() {
  const QString file =
      QFileDialog::getOpenFileName(this, QString(), QString(), text("宝贝列表文件(*.txt)"));
  // A cancelled dialog or a failed import leaves the default package name as it was; on success it
  // is named after the file, so "shop.list.txt" gives "shop.list".
  if (file.isEmpty() || !m_listCommands->importList(toPath(file))) return;
  nameDefaultPackage(toGbk(QFileInfo(file).completeBaseName()));
}

}  // namespace tessaly
