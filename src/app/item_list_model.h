#pragma once

#include <QAbstractTableModel>
#include <optional>
#include <vector>

#include "app/thread_batch.h"
#include "copy/copy_front_end.h"
#include "shared/item_list.h"

namespace tessaly {

// Shows the item list in the list view (columns 名称, 价格, 宝贝地址, ID).
// Readers and workers change the list on their own threads; the model keeps
// its own copy of the rows and applies the changes on the GUI thread in
// batches, in the order they happened, each run of appended rows as one
// insertion.
//
// Rows whose item failed in the last run that copied them carry a mark: a
// warning icon and colour, and what failed as the tool tip. The marks are
// the window's, never the list's: they move with their row when rows are
// deleted, and rows that arrive later (appended, imported) come unmarked.
class ItemListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ItemListModel(ItemList& list, QObject* parent = nullptr);
  ~ItemListModel() override;

  // A run has ended: every row equal to one it copied loses its mark, then
  // every row equal to one that failed is marked. Rows are matched by their
  // texts, so rows deleted or added while the run went on take no wrong
  // mark, and duplicates of a failed row are all marked.
  void markRunFailures(const std::vector<ItemListRow>& copied,
                       const std::vector<FailedItem>& failed);
  // The marked rows, in list order.
  std::vector<ItemListRow> failedRows() const;
  bool hasFailedRows() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 Q_SIGNALS:
  // Rows were marked or unmarked, or marked rows left the list.
  void failedRowsChanged();

 private:
  // A row as the view shows it, with what failed when it is marked.
  struct ShownRow {
    ItemListRow row;
    std::optional<QString> failure;  // set when marked: what failed
  };

  using Changes = std::vector<ItemListChange>;

  void apply(Changes changes);
  void appendRows(Changes::iterator from, Changes::iterator to);
  void removeRow(std::size_t index);
  void resetRows(std::vector<ItemListRow> rows);
  static QString cellText(const ItemListRow& row, int column);

  ItemList& m_list;
  std::vector<ShownRow> m_rows;
  ThreadBatch<ItemListChange>* m_changes;  // a child of the model
};

}  // namespace tessaly
