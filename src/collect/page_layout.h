#pragma once

#include <span>
#include <string>

namespace tessaly {

// The layout name a result page is logged and tested under: it only says
// which groups of the item pattern hold the id and the name.
enum class PageKind { ordinary, newShop, shopStreet };  // 普通, 旺铺, 店铺街

// The kind as the pages name it, in GBK.
std::string pageKindText(PageKind kind);

// The shop result-page layouts the collection reads, in the order the page
// readers try them.
enum class PageLayout {
  permalink,     // links with class permalink, prices after &yen;
  itemName,      // links with class item-name, prices in c-price spans
  shopStreet,    // links with a title attribute, prices as "N 元"
  itemNameWide,  // item-name links with further attributes before href
};

// Everything the collection knows of one layout: how the first page writes
// "current/total" pages, and how a page's items and prices are read. Texts
// are GBK; the patterns are for the regular-expression matcher (case
// ignored, multi-line, global).
struct PageLayoutRow {
  PageLayout layout;
  PageKind kind;
  std::string pageInfoStart;  // the page info lies between these two markers
  std::string pageInfoEnd;
  std::string itemPattern;
  int idGroup;               // group of an item match that holds the id
  bool idInLinkQuery;        // the group is a link: the id is its "id=" value up to "&"
  int nameGroup;             // group of an item match that holds the name
  std::string pricePattern;  // group 1 of its i-th match is the i-th item's price
};

// Every layout, in the order they are tried.
std::span<const PageLayoutRow> pageLayouts();

const PageLayoutRow& pageLayoutRow(PageLayout layout);

// The page info ("current/total") of a first result page: the first layout
// in table order whose markers find a non-empty text; empty when none does.
std::string readPageInfo(std::string_view page);

}  // namespace tessaly
