#pragma once

#include <string>
#include <vector>

#include "catalogue.h"

namespace tessaly {

// Marketplace pages as GBK HTML. Addresses hold {{PORT}} for the server to
// fill in.

// An item page with the item id in the page script (itemId:"...",) and the
// title in <title>; `mallHost` picks the mall's title suffix.
std::string itemPage(const CatalogueItem& item, bool mallHost);

// "http://item.localhost:{{PORT}}/item.htm?id=..." or the mall's detail host.
std::string itemAddress(const CatalogueItem& item);

std::string shopHomePage(const CatalogueShop& shop);

// One result page (1-based) of the items that matched a shop search or
// category, in the shop's layout: hit count, page info, items and prices.
// With `barredNames` every item name on it holds "||".
std::string resultPage(const CatalogueShop& shop, const std::vector<const CatalogueItem*>& matches,
                       int page, bool barredNames = false);

// A page of no result-page layout: what a shop serves while it is down for
// maintenance.
std::string maintenancePage();

int pageCount(const CatalogueShop& shop, std::size_t matches);

}  // namespace tessaly
