#include "app/item_list_model.h"

#include <QMetaObject>
#include <QPointer>
#include <array>

#include "app/qt_text.h"

namespace tessaly {
namespace {

const std::array<const char*, 4> kColumns = {"名称", "价格", "宝贝地址", "ID"};

}  // namespace

ItemListModel::ItemListModel(ItemList& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list), m_rows(list.rows()) {
  QPointer<ItemListModel> self(this);
  m_list.setListener([self](const ItemListChange& change) {
    QMetaObject::invokeMethod(
        self, [self, change] { if (self) self->apply(change); }, Qt::QueuedConnection);
  });
}

ItemListModel::~ItemListModel() { m_list.setListener({}); }

void ItemListModel::apply(const ItemListChange& change) {
  using Kind = ItemListChange::Kind;
  switch (change.kind) {
    case Kind::Appended: {
      const int at = static_cast<int>(m_rows.size());
      beginInsertRows({}, at, at);
      m_rows.push_back(change.rows.front());
      endInsertRows();
      break;
    }
    case Kind::Removed:
      if (change.index < m_rows.size()) {
        const int at = static_cast<int>(change.index);
        beginRemoveRows({}, at, at);
        m_rows.erase(m_rows.begin() + at);
        endRemoveRows();
      }
      break;
    case Kind::Cleared:
    case Kind::Replaced:
      beginResetModel();
      m_rows = change.rows;
      endResetModel();
      break;
  }
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ItemListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kColumns.size());
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  const ItemListRow& row = m_rows.at(static_cast<std::size_t>(index.row()));
  switch (index.column()) {
    case 0: return fromGbk(row.name);
    case 1: return fromGbk(row.price);
    case 2: return fromGbk(row.address);
    default: return fromGbk(row.id);
  }
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return QString::fromUtf8(kColumns.at(static_cast<std::size_t>(section)));
}

}  // namespace tessaly
