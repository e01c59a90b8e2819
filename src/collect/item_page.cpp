#include "collect/item_page.h"

#include <array>

#include "text/code_page.h"
#include "text/marker_search.h"
#include "text/trim.h"

namespace tessaly {

std::string titleWithoutSiteSuffix(std::string_view title) {
  // Each suffix starts with an ASCII "-", which no GBK trail byte is, so a
  // match at the end never starts inside a double-byte character.
  static const std::array<std::string, 3> suffixes = {utf8ToGbk("-淘宝网"), utf8ToGbk("- 淘宝网"),
                                                      utf8ToGbk("-tmall.com天猫")};
  std::string name = trimText(title);
  for (const std::string& suffix : suffixes) {
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
      name.resize(name.size() - suffix.size());
      return trimText(name);
    }
  }
  return name;
}

std::string itemPagePrice(std::string_view page) {
  // The marketplace's item page, then the mall's.
  static const std::array<std::pair<std::string_view, std::string_view>, 2> markers = {{
      {"<em class=\"tb-rmb-num\">", "</em>"},
      {"<span class=\"tm-price\">", "</span>"},
  }};
  for (const auto& [start, end] : markers) {
    std::string price = trimText(textBetween(page, start, end));
    if (!price.empty()) return price;
  }
  return {};
}

}  // namespace tessaly
