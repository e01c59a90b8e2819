/*
 * Shows an ItemList as a four-column table model and keeps its own copy of the rows, each with an
 * optional failure mark. The list's listener pushes changes into m_changes, whose callback hands
 * them in batches to apply, which turns them into row insertions, removals and resets.
 * markRunFailures sets or clears marks after a run. Marked rows get a warning icon, a pink
 * background and their reasons in the tool tip, and failedRows returns them.
 */
#include "app/item_list_model.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QStyle>
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <tuple>

#include "app/qt_text.h"

namespace tessaly {
namespace {

const std::array<const char*, 4> kColumns = {"名称", "价格", "宝贝地址", "ID"};

// Rows are ordered by name, price, address and id in turn, so the set and map in markRunFailures
// treat rows that are equal in all four fields as one.
struct RowOrder {
  bool operator()(const ItemListRow& a, const ItemListRow& b) const {
    return std::tie(a.name, a.price, a.address, a.id) < std::tie(b.name, b.price, b.address, b.id);
  }
};

}  // namespace

ItemListModel::ItemListModel(ItemList& list, QObject* parent)
    : QAbstractTableModel(parent),
      m_list(list),
      m_changes(new ThreadBatch<ItemListChange>(
          this, [this](Changes changes) { apply(std::move(changes)); })) {
  // The list's current rows are taken into the model before the listener is set, and each starts
  // unmarked.
  for (ItemListRow& row : list.rows()) m_rows.push_back({std::move(row), {}});
  // The listener captures the batch pointer, not this, and only pushes; the model itself changes
  // only in apply.
  m_list.setListener(
      [changes = m_changes](const ItemListChange& change) { changes->push(change); });
}

// Clearing the listener waits for a change in progress, so none reaches the
// batch after this.
ItemListModel::~ItemListModel() { m_list.setListener({}); }

void ItemListModel::apply(Changes changes) {
  using Kind = ItemListChange::Kind;
  // Consecutive appended changes are merged into one insertion. For example, appended, appended,
  // removed 0, appended gives two rows inserted, then row 0 removed, then one row inserted.
  for (auto change = changes.begin(); change != changes.end();) {
    switch (change->kind) {
      case Kind::appended: {
        const auto end = std::find_if(change, changes.end(), [](const ItemListChange& c) {
          return c.kind != Kind::appended;
        });
        appendRows(change, end);
        change = end;
        // continue skips the ++change below, because change already points past the run.
        continue;
      }
      case Kind::removed:
        removeRow(change->index);
        break;
      case Kind::cleared:
      case Kind::replaced:
        // Both kinds rebuild the table from the rows the change carries, which drops every mark.
        resetRows(std::move(change->rows));
        break;
    }
    ++change;
  }
}

void ItemListModel::appendRows(Changes::iterator from, Changes::iterator to) {
  // Each appended change adds the first of its rows at the end, and the new rows take indices
  // first to first + count - 1.
  const int first = static_cast<int>(m_rows.size());
  beginInsertRows({}, first, first + static_cast<int>(to - from) - 1);
  for (auto change = from; change != to; ++change)
    m_rows.push_back({std::move(change->rows.front()), {}});
  endInsertRows();
}

void ItemListModel::removeRow(std::size_t index) {
  // An index past the last row is ignored.
  if (index >= m_rows.size()) return;
  const int at = static_cast<int>(index);
  const bool wasMarked = m_rows[index].failure.has_value();
  beginRemoveRows({}, at, at);
  m_rows.erase(m_rows.begin() + at);
  endRemoveRows();
  if (wasMarked) Q_EMIT failedRowsChanged();
}

void ItemListModel::resetRows(std::vector<ItemListRow> rows) {
  // Marks are checked before the reset clears them, so the signal fires only when marks were
  // actually dropped.
  const bool hadMarks = hasFailedRows();
  beginResetModel();
  m_rows.clear();
  for (ItemListRow& row : rows) m_rows.push_back({std::move(row), {}});
  endResetModel();
  if (hadMarks) Q_EMIT failedRowsChanged();
}

void ItemListModel::markRunFailures(const std::vector<ItemListRow>& copied,
                                    const std::vector<FailedItem>& failed) {
  // Collects the rows copied in the run, and for each failed row its distinct, non-empty reason
  // texts. A row listed in two failed items gathers the reasons of both in one entry.
  const std::set<ItemListRow, RowOrder> copiedRows(copied.begin(), copied.end());
  std::map<ItemListRow, QStringList, RowOrder> failures;
  for (const FailedItem& item : failed) {
    QStringList& reasons = failures[item.row];
    for (const Failure& reason : item.failures) {
      const QString text = fromGbk(chineseFailureText(reason));
      if (!text.isEmpty() && !reasons.contains(text)) reasons << text;
    }
  }
  // Failed rows get their reasons joined by newlines, rows copied without failure lose their mark,
  // and rows that were not in this run keep theirs.
  for (ShownRow& shown : m_rows) {
    if (const auto found = failures.find(shown.row); found != failures.end()) {
      shown.failure = found->second.join(QLatin1Char('\n'));
    } else if (copiedRows.contains(shown.row)) {
      shown.failure.reset();
    }
  }
  // Only the decoration, tool tip and background roles are reported, over the whole table; an
  // empty table gets no dataChanged but still gets the signal.
  if (!m_rows.empty()) {
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                       {Qt::DecorationRole, Qt::ToolTipRole, Qt::BackgroundRole});
  }
  Q_EMIT failedRowsChanged();
}

std::vector<ItemListRow> ItemListModel::failedRows() const {
  std::vector<ItemListRow> rows;
  for (const ShownRow& shown : m_rows) {
    if (shown.failure) rows.push_back(shown.row);
  }
  return rows;
}

bool ItemListModel::hasFailedRows() const {
  return std::any_of(m_rows.begin(), m_rows.end(),
                     [](const ShownRow& shown) { return shown.failure.has_value(); });
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ItemListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kColumns.size());
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const ShownRow& shown = m_rows.at(static_cast<std::size_t>(index.row()));
  const bool marked = shown.failure.has_value();
  switch (role) {
    case Qt::DisplayRole:
      return cellText(shown.row, index.column());
    case Qt::ToolTipRole: {
      // Names and addresses may be cut short in their columns; the tool tip
      // shows them whole, above what failed.
      QStringList lines;
      // Only the name and address columns repeat their text in the tool tip; other columns have a
      // tool tip only when the row is marked.
      if (index.column() == 0 || index.column() == 2) lines << cellText(shown.row, index.column());
      if (marked) lines << *shown.failure;
      return lines.isEmpty() ? QVariant() : QVariant(lines.join(QLatin1Char('\n')));
    }
    case Qt::DecorationRole:
      if (marked && index.column() == 0)
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
      return {};
    case Qt::BackgroundRole:
      // Marked rows are shaded in every column, while the warning icon appears only in column 0.
      return marked ? QVariant(QBrush(QColor(255, 228, 225))) : QVariant();
    default:
      return {};
  }
}

QString ItemListModel::cellText(const ItemListRow& row, int column) {
  switch (column) {
    case 0:
      return fromGbk(row.name);
    case 1:
      return fromGbk(row.price);
    case 2:
      return fromGbk(row.address);
    default:
      // Any column past 2 shows the id.
      return fromGbk(row.id);
  }
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal display captions are given; row headers and other roles get an empty value.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return text(kColumns.at(static_cast<std::size_t>(section)));
}

}  // namespace tessaly
