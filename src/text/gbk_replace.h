#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/code_page.h"

namespace tessaly {

// Replaces every occurrence of `from` in a GBK text by `to`, left to right,
// case-sensitive, without overlaps. An occurrence counts only when it starts
// and ends on character boundaries, so "|" never matches the second byte of
// a double-byte character such as 東 (96 7C). An empty `from` changes nothing.
std::string replaceGbk(std::string_view text, std::string_view from, std::string_view to);

}  // namespace tessaly
