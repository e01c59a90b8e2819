#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/item_list.h"

namespace tessaly {

// The item list file: GBK, one row a line ended by "\r\n", four fields joined
// by "||" in the order name, id, price, address. No header, no quoting.
// Both the list export and the copy run's failure report write it.
inline constexpr std::string_view kListFieldSeparator = "||";

// The whole file text for `rows`, trimmed of spaces at both ends.
std::string listFileText(const std::vector<ItemListRow>& rows);

}  // namespace tessaly
