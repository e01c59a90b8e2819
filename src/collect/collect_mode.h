#pragma once

#include <string>

namespace tessaly {

// What the address box holds: one item page, a category list of a shop, or
// any page of a whole shop. None until a collection page is first opened;
// "添加到列表" then does nothing.
enum class CollectMode { none, singleItem, list, shop };

// The mode as the window names it: "单品", "列表", "店铺" (GBK); empty for None.
std::string collectModeText(CollectMode mode);

// The prompt the address box shows for the mode (GBK); empty for None.
std::string collectModePrompt(CollectMode mode);

}  // namespace tessaly
