#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// What a category-list address names; the result-page addresses differ by it.
enum class ListAddressKind {
  None,           // no category key found
  ScidKey,        // a "scid" key
  CatIdKey,       // a "catId" key, also from a "category-" address
  SearchAddress,  // a search address, read again with the page number appended
};

struct ListAddress {
  ListAddressKind kind = ListAddressKind::None;
  std::string key;  // the key value; the whole trimmed address for a search address

  friend bool operator==(const ListAddress&, const ListAddress&) = default;
};

// Runs the four tests on a list-mode address in their order; a later test
// that hits overwrites what an earlier one set.
ListAddress classifyListAddress(std::string_view address);

// The intake's findings that the page readers read for every page.
struct IntakeAddress {
  ListAddressKind listAddressKind = ListAddressKind::None;
  std::string listKey;
  std::string shopHost;
};

// Shared by intake and the page readers. Taking a page number (compare with
// the total, increment, read back) is one step under one lock.
class IntakeState {
 public:
  void setAddress(IntakeAddress address);
  IntakeAddress address() const;

  // Sets the page total, then the cursor to 0.
  void startPages(int pageTotal);
  // The next page number (1-based), or nothing when every page was taken.
  std::optional<int> takePage();
  int pageTotal() const;
  // How many page numbers were taken since the start.
  int pagesTaken() const;
  // True once the last page number has been taken.
  bool lastPageTaken() const;

 private:
  mutable std::mutex m_mutex;
  IntakeAddress m_address;
  int m_pageTotal = 0;
  int m_pageCursor = 0;
};

}  // namespace tessaly
