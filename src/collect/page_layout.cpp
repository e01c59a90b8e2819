/*
 * Keeps the four result-page layouts in one table, built on first use, and answers every lookup
 * from it: the whole table in trial order, the row of one layout, a kind's GBK name, and a first
 * page's page info, found by trying each row's markers in table order. Only the shop-street price
 * pattern holds non-ASCII text, so it alone goes through utf8ToGbk.
 */
#include "collect/page_layout.h"

#include <array>

#include "text/code_page.h"
#include "text/marker_search.h"

namespace tessaly {

namespace {

const std::array<PageLayoutRow, 4>& layoutTable() {
  // The shop-street row swaps the groups: its id is group 2 and its name group 1, and only the
  // permalink row's id group is a link whose id= value must be cut out.
  static const std::array<PageLayoutRow, 4> rows{{
      {PageLayout::permalink, PageKind::ordinary, "<span class=\"page-info\">", "</span>",
       "<a target=\"_blank\" href=\"(.*?)\" class=\"permalink\" style=\"\">\n(.*?)\n\\s*</a>", 1,
       true, 2, "&yen;</s><strong>(.*?)</strong>\n"},
      {PageLayout::itemName, PageKind::newShop, "<b class=\"ui-page-s-len\">", "</b>",
       "<a class=\"item-name\" href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>", 1, false, 2,
       "<span class=\"c-price\">(.*?)</span>"},
      {PageLayout::shopStreet, PageKind::shopStreet, "<span class=\"page-info\">", "</span>",
       "<a title=\"(.*?)\"  href=\".*?id=(.*?)\" target=\"_blank\">", 2, false, 1,
       utf8ToGbk("<strong>(.*?) 元</strong>")},
      {PageLayout::itemNameWide, PageKind::newShop, "<b class=\"ui-page-s-len\">", "</b>",
       "<a class=\"item-name\" .*? href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>", 1, false, 2,
       "<span class=\"c-price\">(.*?)</span>"},
  }};
  return rows;
}

}  // namespace

std::string pageKindText(PageKind kind) {
  static const std::string ordinary = utf8ToGbk("普通");
  static const std::string newShop = utf8ToGbk("旺铺");
  static const std::string shopStreet = utf8ToGbk("店铺街");
  switch (kind) {
    case PageKind::ordinary:
      return ordinary;
    case PageKind::newShop:
      return newShop;
    case PageKind::shopStreet:
      return shopStreet;
  }
  // Reached only for a value outside the three enumerators, giving an empty text.
  return {};
}

std::span<const PageLayoutRow> pageLayouts() { return layoutTable(); }

const PageLayoutRow& pageLayoutRow(PageLayout layout) {
  for (const PageLayoutRow& row : layoutTable()) {
    if (row.layout == layout) return row;
  }
  return layoutTable().front();  // every enumerator has its row
}

std::string readPageInfo(std::string_view page) {
  for (const PageLayoutRow& row : layoutTable()) {
    std::string info = textBetween(page, row.pageInfoStart, row.pageInfoEnd);
    if (!info.empty()) return info;
  }
  return {};
}

}  // namespace tessaly
