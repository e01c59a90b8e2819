#pragma once

#include <cstddef>
#include <string_view>

namespace tessaly {

// Shared by the platform converters behind gbkToUtf8BySystem and
// utf8ToGbkBySystem (code_page_posix.cpp, code_page_windows.cpp).

// How many bytes of `text` (not empty) one UTF-8 sequence that cannot be
// converted takes: its lead byte's length when its continuation bytes are
// all there, else 1.
std::size_t utf8SkipLength(std::string_view text);

}  // namespace tessaly
