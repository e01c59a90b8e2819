/*
 * Keeps a count of rows per id beside the rows, so appendNew finds a duplicate id without
 * scanning. Each mutator takes the mutex, keeps m_rows and m_idCounts in step, then calls the
 * listener still under the lock.
 */
#include "shared/item_list.h"

#include <algorithm>
#include <utility>

namespace tessaly {

// Only ASCII digits count: "" and "12a" are refused, "0042" passes.
bool isItemId(std::string_view id) {
  return !id.empty() &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void ItemList::append(ItemListRow row) {
  std::lock_guard lock(m_mutex);
  pushBack(std::move(row));
}

bool ItemList::appendNew(ItemListRow row) {
  std::lock_guard lock(m_mutex);
  // append does no such check, but its rows are counted too, so they also keep appendNew from
  // adding their id.
  if (m_idCounts.contains(row.id)) return false;
  pushBack(std::move(row));
  return true;
}

void ItemList::pushBack(ItemListRow row) {
  // A count, not a set: removing one of two rows with one id still leaves that id known.
  ++m_idCounts[row.id];
  m_rows.push_back(std::move(row));
  if (m_listener) m_listener({ItemListChange::Kind::appended, m_rows.size() - 1, {m_rows.back()}});
}

std::size_t ItemList::size() const {
  std::lock_guard lock(m_mutex);
  return m_rows.size();
}

std::optional<ItemListRow> ItemList::row(std::size_t index) const {
  std::lock_guard lock(m_mutex);
  if (index >= m_rows.size()) return std::nullopt;
  return m_rows[index];
}

std::vector<ItemListRow> ItemList::rows() const {
  std::lock_guard lock(m_mutex);
  return m_rows;
}

void ItemList::removeAt(std::size_t index) {
  std::lock_guard lock(m_mutex);
  if (index >= m_rows.size()) return;
  // The key goes with its last row, so appendNew accepts that id again.
  if (--m_idCounts[m_rows[index].id] == 0) m_idCounts.erase(m_rows[index].id);
  m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
  if (m_listener) m_listener({ItemListChange::Kind::removed, index, {}});
}

void ItemList::clear() {
  std::lock_guard lock(m_mutex);
  m_rows.clear();
  m_idCounts.clear();
  if (m_listener) m_listener({ItemListChange::Kind::cleared, 0, {}});
}

void ItemList::replaceAll(std::vector<ItemListRow> rows) {
  std::lock_guard lock(m_mutex);
  m_rows = std::move(rows);
  m_idCounts.clear();
  for (const ItemListRow& row : m_rows) ++m_idCounts[row.id];
  if (m_listener) m_listener({ItemListChange::Kind::replaced, 0, m_rows});
}

void ItemList::setListener(Listener listener) {
  std::lock_guard lock(m_mutex);
  m_listener = std::move(listener);
}

}  // namespace tessaly
