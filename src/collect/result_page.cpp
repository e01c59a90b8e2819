#include "collect/result_page.h"

#include <utility>

#include "collect/list_item_text.h"
#include "text/code_page.h"
#include "text/marker_search.h"

namespace tessaly {

namespace {

// Where `marker` first begins on a character boundary of the GBK `text`, at
// or after the boundary `from`; a byte match that starts on a trail byte is
// no marker.
std::size_t findOnCharacters(std::string_view text, std::string_view marker, std::size_t from) {
  for (std::size_t at = from; at + marker.size() <= text.size(); at += gbkCharLength(text, at)) {
    if (text.compare(at, marker.size(), marker) == 0) return at;
  }
  return std::string_view::npos;
}

}  // namespace

void cutLargePage(std::string& pageText) {
  if (pageText.size() <= kPageCutLength) return;
  static const std::string nextPage = utf8ToGbk("下一页");
  static const std::string toPage = utf8ToGbk("到第");
  std::size_t start = findOnCharacters(pageText, nextPage, 0);
  if (start == std::string::npos) start = 0;
  const std::size_t end = findOnCharacters(pageText, toPage, start);
  // Without the end marker there is nothing to cut by: the page stays whole.
  if (end == std::string::npos) return;
  pageText = pageText.substr(start, end - start);
}

ResultPageParser::ResultPageParser(std::string itemAddressPrefix)
    : m_itemAddressPrefix(std::move(itemAddressPrefix)) {}

ResultPage ResultPageParser::parse(std::string& pageText) {
  ResultPage page;
  // Taken before the cut, which may leave the page info behind.
  const bool resultPageInfo = !readPageInfo(pageText).empty();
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
  page.recognised = matched != nullptr || resultPageInfo;
  if (matched == nullptr) return page;
  for (int i = 1; i <= itemCount; ++i) {
    std::string id = m_items.subMatch(i, matched->idGroup);
    if (matched->idInLinkQuery) id = textBetween(id, "id=", "&");
    if (id.empty()) continue;
    std::string name = listItemText(m_items.subMatch(i, matched->nameGroup));
    std::string address = m_itemAddressPrefix + id;
    page.rows.push_back({std::move(name), listItemText(m_prices.subMatch(i, 1)), std::move(address),
                         std::move(id)});
  }
  return page;
}

}  // namespace tessaly
