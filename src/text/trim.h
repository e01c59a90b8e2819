#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// Removes ASCII spaces and GBK full-width spaces (A1 A1) from both ends of a
// GBK text. Line breaks, tabs and spaces inside the text stay. The text is
// read character by character from its start, so the trail byte A1 of a
// double-byte character is never taken for half of a full-width space.
std::string trimText(std::string_view text);

}  // namespace tessaly
