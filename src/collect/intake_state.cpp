#include "collect/intake_state.h"

#include <utility>

#include "text/marker_search.h"
#include "text/trim.h"

namespace tessaly {

ListAddress classifyListAddress(std::string_view address) {
  ListAddress result;
  // The presence tests are case-sensitive; the extractions are not.
  if (address.find("scid=") != std::string_view::npos) {
    result = {ListAddressKind::ScidKey, trimText(textBetween(address, "&scid=", "&"))};
  }
  if (address.find("catId=") != std::string_view::npos) {
    result = {ListAddressKind::CatIdKey, trimText(textBetween(address, "&catId=", "&"))};
  }
  if (address.find("category-") != std::string_view::npos) {
    result = {ListAddressKind::CatIdKey, trimText(textBetween(address, "category-", "."))};
  }
  if (address.find("searcy_type") != std::string_view::npos) {
    result = {ListAddressKind::SearchAddress, trimText(address)};
  }
  return result;
}

void IntakeState::setAddress(IntakeAddress address) {
  std::lock_guard lock(m_mutex);
  m_address = std::move(address);
}

IntakeAddress IntakeState::address() const {
  std::lock_guard lock(m_mutex);
  return m_address;
}

void IntakeState::startPages(int pageTotal) {
  std::lock_guard lock(m_mutex);
  m_pageTotal = pageTotal;
  m_pageCursor = 0;
}

std::optional<int> IntakeState::takePage() {
  std::lock_guard lock(m_mutex);
  if (m_pageCursor >= m_pageTotal) return std::nullopt;
  return ++m_pageCursor;
}

int IntakeState::pageTotal() const {
  std::lock_guard lock(m_mutex);
  return m_pageTotal;
}

int IntakeState::pagesTaken() const {
  std::lock_guard lock(m_mutex);
  return m_pageCursor;
}

bool IntakeState::lastPageTaken() const {
  std::lock_guard lock(m_mutex);
  return m_pageCursor == m_pageTotal;
}

}  // namespace tessaly
