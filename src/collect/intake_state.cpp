/*
 * Reads what a list or shop address names and hands out page numbers to an intake's readers. The
 * two address functions work only on the text they are given, while IntakeState guards its cursor
 * with one mutex, so readers on several threads each take a distinct page number, 1 up to the
 * total.
 */
#include "collect/intake_state.h"

#include <algorithm>

#include "text/ascii_text.h"
#include "text/marker_search.h"
#include "text/trim.h"

namespace tessaly {

ListAddress classifyListAddress(std::string_view address) {
  ListAddress result;
  // The presence tests are case-sensitive; the extractions are not.
  if (address.find("scid=") != std::string_view::npos) {
    result = {ListAddressKind::scidKey, trimText(textBetween(address, "&scid=", "&"))};
  }
  if (address.find("catId=") != std::string_view::npos) {
    result = {ListAddressKind::catIdKey, trimText(textBetween(address, "&catId=", "&"))};
  }
  if (address.find("category-") != std::string_view::npos) {
    result = {ListAddressKind::catIdKey, trimText(textBetween(address, "category-", "."))};
  }
  if (address.find("searcy_type") != std::string_view::npos) {
    result = {ListAddressKind::searchAddress, trimText(address)};
  }
  return result;
}

AddressOrigin addressOrigin(std::string_view address) {
  const std::string lowered = lowerAscii(address);
  const std::size_t plain = lowered.find("http://");
  const std::size_t secure = lowered.find("https://");
  // npos is the largest size_t, so min picks whichever scheme occurs first and stays npos only
  // when neither occurs.
  const std::size_t at = std::min(plain, secure);
  if (at == std::string::npos) return {};
  const std::string scheme = at == secure ? "https://" : "http://";
  return {scheme, trimText(textBetween(address.substr(at), scheme, "/"))};
}

std::optional<int> IntakeState::takePage() {
  std::lock_guard lock(m_mutex);
  // With a total of 3, successive calls give 1, 2, 3 and then nothing; a total of 0 gives nothing
  // at once.
  if (m_pageCursor >= m_pageTotal) return std::nullopt;
  return ++m_pageCursor;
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
