#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "app/thread_batch.h"
#include "shared/item_list.h"

namespace tessaly {

// Shows the item list in the list view (columns 名称, 价格, 宝贝地址, ID).
// Readers and workers change the list on their own threads; the model keeps
// its own copy of the rows and applies the changes on the GUI thread in
// batches, in the order they happened, each run of appended rows as one
// insertion.
class ItemListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ItemListModel(ItemList& list, QObject* parent = nullptr);
  ~ItemListModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  using Changes = std::vector<ItemListChange>;

  void apply(Changes changes);
  void appendRows(Changes::iterator from, Changes::iterator to);
  void removeRow(std::size_t index);
  void resetRows(std::vector<ItemListRow> rows);

  ItemList& m_list;
  std::vector<ItemListRow> m_rows;
  ThreadBatch<ItemListChange>* m_changes;  // a child of the model
};

}  // namespace tessaly
