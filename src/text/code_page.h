#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly {

// The one place where texts change code page. The core keeps GBK byte
// strings; UTF-8 appears only at the edges (XML loading, pattern matching,
// the window). Neither direction ever fails: a character GBK cannot hold
// becomes "?", and a byte sequence that is not valid in the source code page
// becomes "?" as well.
std::string gbkToUtf8(std::string_view gbk);
std::string utf8ToGbk(std::string_view utf8);

// The length in bytes (1 or 2) of the GBK character that starts at `pos`:
// a lead byte 81..FE followed by a trail byte 40..FE other than 7F makes two
// bytes, anything else one. `pos` must lie inside the text.
std::size_t gbkCharLength(std::string_view text, std::size_t pos);

}  // namespace tessaly
