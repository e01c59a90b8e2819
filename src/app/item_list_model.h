#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "shared/item_list.h"

namespace tessaly {

// Shows the item list in the list view (columns 名称, 价格, 宝贝地址, ID).
// Readers and workers change the list on their own threads; the model keeps
// its own copy of the rows and applies each change on the GUI thread, in the
// order the changes happened.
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
  void apply(const ItemListChange& change);

  ItemList& m_list;
  std::vector<ItemListRow> m_rows;
};

}  // namespace tessaly
