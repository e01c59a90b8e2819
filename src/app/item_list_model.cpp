#include "app/item_list_model.h"

#include <algorithm>
#include <array>

#include "app/qt_text.h"

namespace tessaly {
namespace {

const std::array<const char*, 4> kColumns = {"名称", "价格", "宝贝地址", "ID"};

}  // namespace

ItemListModel::ItemListModel(ItemList& list, QObject* parent)
    : QAbstractTableModel(parent),
      m_list(list),
      m_rows(list.rows()),
      m_changes(new ThreadBatch<ItemListChange>(
          this, [this](Changes changes) { apply(std::move(changes)); })) {
  m_list.setListener(
      [changes = m_changes](const ItemListChange& change) { changes->push(change); });
}

// Clearing the listener waits for a change in progress, so none reaches the
// batch after this.
ItemListModel::~ItemListModel() { m_list.setListener({}); }

void ItemListModel::apply(Changes changes) {
  using Kind = ItemListChange::Kind;
  for (auto change = changes.begin(); change != changes.end();) {
    switch (change->kind) {
      case Kind::Appended: {
        const auto end = std::find_if(change, changes.end(), [](const ItemListChange& c) {
          return c.kind != Kind::Appended;
        });
        appendRows(change, end);
        change = end;
        continue;
      }
      case Kind::Removed:
        removeRow(change->index);
        break;
      case Kind::Cleared:
      case Kind::Replaced:
        resetRows(std::move(change->rows));
        break;
    }
    ++change;
  }
}

void ItemListModel::appendRows(Changes::iterator from, Changes::iterator to) {
  const int first = static_cast<int>(m_rows.size());
  beginInsertRows({}, first, first + static_cast<int>(to - from) - 1);
  for (auto change = from; change != to; ++change)
    m_rows.push_back(std::move(change->rows.front()));
  endInsertRows();
}

void ItemListModel::removeRow(std::size_t index) {
  if (index >= m_rows.size()) return;
  const int at = static_cast<int>(index);
  beginRemoveRows({}, at, at);
  m_rows.erase(m_rows.begin() + at);
  endRemoveRows();
}

void ItemListModel::resetRows(std::vector<ItemListRow> rows) {
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ItemListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kColumns.size());
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Names and addresses may be cut short in their columns; the tool tip
  // shows them whole.
  const bool wholeText = role == Qt::ToolTipRole && (index.column() == 0 || index.column() == 2);
  if (role != Qt::DisplayRole && !wholeText) return {};
  const ItemListRow& row = m_rows.at(static_cast<std::size_t>(index.row()));
  switch (index.column()) {
    case 0:
      return fromGbk(row.name);
    case 1:
      return fromGbk(row.price);
    case 2:
      return fromGbk(row.address);
    default:
      return fromGbk(row.id);
  }
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return text(kColumns.at(static_cast<std::size_t>(section)));
}

}  // namespace tessaly
