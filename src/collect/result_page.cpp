#include "collect/result_page.h"

#include <array>
#include <utility>

#include "text/code_page.h"
#include "text/marker_search.h"

namespace tessaly {

namespace {

struct PatternPair {
  PageKind kind;
  std::string items;
  std::string prices;
};

// Tried in this order; the first pair whose item pattern matches decides.
const std::array<PatternPair, 4>& patternPairs() {
  static const std::array<PatternPair, 4> pairs{{
      {PageKind::Ordinary,
       "<a target=\"_blank\" href=\"(.*?)\" class=\"permalink\" style=\"\">\n(.*?)\n\\s*</a>",
       "&yen;</s><strong>(.*?)</strong>\n"},
      {PageKind::NewShop, "<a class=\"item-name\" href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>",
       "<span class=\"c-price\">(.*?)</span>"},
      {PageKind::ShopStreet, "<a title=\"(.*?)\"  href=\".*?id=(.*?)\" target=\"_blank\">",
       utf8ToGbk("<strong>(.*?) 元</strong>")},
      {PageKind::NewShop,
       "<a class=\"item-name\" .*? href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>",
       "<span class=\"c-price\">(.*?)</span>"},
  }};
  return pairs;
}

}  // namespace

std::string pageKindText(PageKind kind) {
  static const std::string ordinary = utf8ToGbk("普通");
  static const std::string newShop = utf8ToGbk("旺铺");
  static const std::string shopStreet = utf8ToGbk("店铺街");
  switch (kind) {
    case PageKind::Ordinary:
      return ordinary;
    case PageKind::NewShop:
      return newShop;
    case PageKind::ShopStreet:
      return shopStreet;
  }
  return {};
}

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
  for (const PatternPair& pair : patternPairs()) {
    page.kind = pair.kind;
    m_items.create(pair.items);
    itemCount = m_items.execute(subject);
    if (itemCount > 0) {
      m_prices.create(pair.prices);
      m_prices.execute(subject);
      break;
    }
  }
  for (int i = 1; i <= itemCount; ++i) {
    std::string id;
    std::string name;
    switch (page.kind) {
      case PageKind::Ordinary:
        id = textBetween(m_items.subMatch(i, 1), "id=", "&");
        name = m_items.subMatch(i, 2);
        break;
      case PageKind::NewShop:
        id = m_items.subMatch(i, 1);
        name = m_items.subMatch(i, 2);
        break;
      case PageKind::ShopStreet:
        id = m_items.subMatch(i, 2);
        name = m_items.subMatch(i, 1);
        break;
    }
    if (id.empty()) continue;
    std::string address = m_itemAddressPrefix + id;
    page.rows.push_back(
        {std::move(name), m_prices.subMatch(i, 1), std::move(address), std::move(id)});
  }
  return page;
}

}  // namespace tessaly
