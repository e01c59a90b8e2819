#include "collect/result_page.h"

#include <utility>

#include "text/code_page.h"
#include "text/marker_search.h"

namespace tessaly {

void cutLargePage(std::string& pageText) {
  if (pageText.size() <= kPageCutLength) return;
  static const std::string nextPage = utf8ToGbk("下一页");
  static const std::string toPage = utf8ToGbk("到第");
  // The kept text starts one byte into the marker, as the original cut did.
  const std::size_t a = pageText.find(nextPage);
  if (a != std::string::npos) pageText.erase(0, a + 1);
  const std::size_t b = pageText.find(toPage);
  if (b == std::string::npos) {
    pageText.clear();
  } else {
    pageText.resize(b + 1);
  }
}

ResultPageParser::ResultPageParser(std::string itemAddressPrefix)
    : m_itemAddressPrefix(std::move(itemAddressPrefix)) {}

ResultPage ResultPageParser::parse(std::string& pageText) {
  ResultPage page;
  cutLargePage(pageText);
  // Item patterns run over the page until one finds items, then its price
  // pattern: the page is converted for all of them once.
  const RegexSubject subject(pageText);
  int itemCount = 0;
  const PageLayoutRow* matched = nullptr;
  for (const PageLayoutRow& layout : pageLayouts()) {
    page.kind = layout.kind;
    m_items.create(layout.itemPattern);
    itemCount = m_items.execute(subject);
    if (itemCount > 0) {
      m_prices.create(layout.pricePattern);
      m_prices.execute(subject);
      matched = &layout;
      break;
    }
  }
  if (matched == nullptr) return page;
  for (int i = 1; i <= itemCount; ++i) {
    std::string id = m_items.subMatch(i, matched->idGroup);
    if (matched->idInLinkQuery) id = textBetween(id, "id=", "&");
    if (id.empty()) continue;
    std::string name = m_items.subMatch(i, matched->nameGroup);
    std::string address = m_itemAddressPrefix + id;
    page.rows.push_back(
        {std::move(name), m_prices.subMatch(i, 1), std::move(address), std::move(id)});
  }
  return page;
}

}  // namespace tessaly
