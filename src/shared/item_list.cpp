#include "shared/item_list.h"

#include <utility>

namespace tessaly {

void ItemList::append(ItemListRow row) {
  std::size_t index;
  {
    std::lock_guard lock(m_mutex);
    m_rows.push_back(std::move(row));
    index = m_rows.size() - 1;
  }
  notify({ItemListChange::Kind::Appended, index});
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
  {
    std::lock_guard lock(m_mutex);
    if (index >= m_rows.size()) return;
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
  }
  notify({ItemListChange::Kind::Removed, index});
}

void ItemList::clear() {
  {
    std::lock_guard lock(m_mutex);
    m_rows.clear();
  }
  notify({ItemListChange::Kind::Cleared});
}

void ItemList::replaceAll(std::vector<ItemListRow> rows) {
  {
    std::lock_guard lock(m_mutex);
    m_rows = std::move(rows);
  }
  notify({ItemListChange::Kind::Replaced});
}

void ItemList::setListener(Listener listener) {
  std::lock_guard lock(m_mutex);
  m_listener = std::move(listener);
}

void ItemList::notify(const ItemListChange& change) const {
  Listener listener;
  {
    std::lock_guard lock(m_mutex);
    listener = m_listener;
  }
  if (listener) listener(change);
}

}  // namespace tessaly
