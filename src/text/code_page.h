#pragma once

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

}  // namespace tessaly
