#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaly {

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// The parameters of a query or form text in their order: pairs split at "&",
// name and value at the first "=", "%XX" and "+" decoded. Values keep any
// further "=" (the HTTP library would cut them off).
QueryParameters parseQuery(std::string_view text);

// The query part of a request target ("" without "?").
std::string_view queryOfTarget(std::string_view target);

}  // namespace tessaly
