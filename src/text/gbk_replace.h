#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly {

// The length in bytes (1 or 2) of the GBK character that starts at `pos`:
// a lead byte 81..FE followed by a trail byte 40..FE other than 7F makes two
// bytes, anything else one. `pos` must lie inside the text.
std::size_t gbkCharLength(std::string_view text, std::size_t pos);

// Replaces every occurrence of `from` in a GBK text by `to`, left to right,
// case-sensitive, without overlaps. An occurrence counts only when it starts
// and ends on character boundaries, so "|" never matches the second byte of
// a double-byte character such as 東 (96 7C). An empty `from` changes nothing.
std::string replaceGbk(std::string_view text, std::string_view from, std::string_view to);

}  // namespace tessaly
