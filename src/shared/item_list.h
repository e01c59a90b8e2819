#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessaly {

// One row of the item list: four GBK texts.
struct ItemListRow {
  std::string name;     // 名称
  std::string price;    // 价格, as the result page shows it; empty for single items
  std::string address;  // 宝贝地址
  std::string id;       // ID

  friend bool operator==(const ItemListRow&, const ItemListRow&) = default;
};

// Item ids are digits, nothing else: a row with any other id is refused
// where rows come in from a file, and no such id goes into a query.
bool isItemId(std::string_view id);

// What changed in the list, for views that mirror it.
struct ItemListChange {
  enum class Kind { appended, removed, cleared, replaced };
  Kind kind;
  std::size_t index = 0;          // the row appended or removed (0-based)
  std::vector<ItemListRow> rows;  // the appended row, or every row after a replace
};

// The item list shared by the page readers (which append), the copy workers
// (which read rows by position while a run goes on) and the front end (which
// deletes, clears and replaces). Every operation is one locked step. Rows are
// never sorted; appendNew() leaves out a row whose id the list holds.
class ItemList {
 public:
  using Listener = std::function<void(const ItemListChange&)>;

  void append(ItemListRow row);
  // Appends the row unless a row with its id is in the list; false when left out.
  bool appendNew(ItemListRow row);
  std::size_t size() const;
  std::optional<ItemListRow> row(std::size_t index) const;  // 0-based
  std::vector<ItemListRow> rows() const;
  void removeAt(std::size_t index);
  void clear();
  void replaceAll(std::vector<ItemListRow> rows);

  // The listener runs on the thread that made the change, inside the list's
  // lock, so it sees the changes in the order they happened; it must not
  // call back into the list. A GUI listener forwards to its own thread.
  void setListener(Listener listener);

 private:
  void pushBack(ItemListRow row);  // under the lock

  mutable std::mutex m_mutex;
  std::vector<ItemListRow> m_rows;
  std::unordered_map<std::string, std::size_t> m_idCounts;  // rows by id
  Listener m_listener;
};

}  // namespace tessaly
