#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "collect/page_layout.h"
#include "shared/item_list.h"
#include "text/regex_matcher.h"

namespace tessaly {

// Pages longer than this many bytes are cut before the patterns run.
inline constexpr std::size_t kPageCutLength = 512000;

// Keeps a very large page short for the patterns: from the first "下一页"
// (or the beginning) up to the next "到第", both found on whole GBK
// characters. A page without "到第" there, and a page of up to
// kPageCutLength bytes, stay whole.
void cutLargePage(std::string& pageText);

struct ResultPage {
  PageKind kind = PageKind::ordinary;
  std::vector<ItemListRow> rows;  // in page order, rows without an id left out
  // A result page: an item pattern matched, or the page carries the page
  // info of a result page that lists no items. A page that is neither (an
  // error or log-in page, a layout of another kind) was not read.
  bool recognised = false;
};

// Recognises the layout of one shop or category result page by trying the
// item pattern of every layout in table order and turns every item match of
// the first that matches into a row, its name and price as listItemText
// gives them. Owns its two matchers, so each page reader has one of its own.
class ResultPageParser {
 public:
  // `itemAddressPrefix` is "http://" + item-page host + "/item.htm?id=".
  explicit ResultPageParser(std::string itemAddressPrefix);

  // Cuts `pageText` in place first, as the reader keeps the cut text.
  ResultPage parse(std::string& pageText);

 private:
  std::string m_itemAddressPrefix;
  RegexMatcher m_items;
  RegexMatcher m_prices;
};

}  // namespace tessaly
