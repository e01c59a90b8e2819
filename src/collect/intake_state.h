#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessaly {

// What a category-list address names; the result-page addresses differ by it.
enum class ListAddressKind {
  none,           // no category key found
  scidKey,        // a "scid" key
  catIdKey,       // a "catId" key, also from a "category-" address
  searchAddress,  // a search address, read again with the page number appended
};

struct ListAddress {
  ListAddressKind kind = ListAddressKind::none;
  std::string key;  // the key value; the whole trimmed address for a search address

  friend bool operator==(const ListAddress&, const ListAddress&) = default;
};

// Runs the four tests on a list-mode address in their order; a later test
// that hits overwrites what an earlier one set.
ListAddress classifyListAddress(std::string_view address);

// Where a shop or category address points: its scheme ("http://" or
// "https://", in lower case) and its host, the trimmed text between the
// first of the two (any letter case) and the next "/". The host is empty
// when neither scheme or no "/" after it occurs; the scheme is then http.
struct AddressOrigin {
  std::string scheme = "http://";
  std::string host;
};
AddressOrigin addressOrigin(std::string_view address);

// An intake's findings, the page readers' address for every page.
struct IntakeAddress {
  ListAddressKind listAddressKind = ListAddressKind::none;
  std::string listKey;
  std::string shopHost;
  std::string scheme = "http://";  // as the address was given
};

// The state of one intake's read: its address, fixed when the read starts,
// and its page cursor. Each intake has one of its own, so a later intake
// neither retargets nor resets a read that still runs. Taking a page number
// (compare with the total, increment, read back) is one step under one lock.
class IntakeState {
 public:
  IntakeState(IntakeAddress address, int pageTotal)
      : m_address(std::move(address)), m_pageTotal(pageTotal) {}

  const IntakeAddress& address() const { return m_address; }
  int pageTotal() const { return m_pageTotal; }

  // The next page number (1-based), or nothing when every page was taken.
  std::optional<int> takePage();
  // How many page numbers were taken since the start.
  int pagesTaken() const;
  // True once the last page number has been taken.
  bool lastPageTaken() const;

 private:
  const IntakeAddress m_address;
  const int m_pageTotal;
  mutable std::mutex m_mutex;
  int m_pageCursor = 0;
};

}  // namespace tessaly
