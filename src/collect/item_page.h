#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// A page title without the marketplace's suffix ("-淘宝网", " - 淘宝网",
// "-tmall.com天猫") and the blanks before it: the item's or the shop's own
// name. GBK in, GBK out; a title without such a suffix comes back trimmed.
std::string titleWithoutSiteSuffix(std::string_view title);

// The price an item page shows (its "tb-rmb-num" or "tm-price" element),
// trimmed; empty when the page shows none.
std::string itemPagePrice(std::string_view page);

}  // namespace tessaly
