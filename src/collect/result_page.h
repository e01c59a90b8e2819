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

// Keeps a very large page short for the patterns: from one byte into the
// first "下一页" up to and including the first byte of the next "到第"
// (nothing at all when that is missing). Pages up to kPageCutLength bytes stay.
void cutLargePage(std::string& pageText);

struct ResultPage {
  PageKind kind = PageKind::Ordinary;
  std::vector<ItemListRow> rows;  // in page order, rows without an id left out
};

// Recognises the layout of one shop or category result page by trying the
// item pattern of every layout in table order and turns every item match of
// the first that matches into a row. Owns its two matchers, so each page reader has one of its own.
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
