#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// The text between the first occurrence of `startMarker` and the first
// occurrence of `endMarker` after it; both searches ignore ASCII letter case
// and work byte by byte, so they serve pages in any code page. In both
// markers "#引号" stands for a double quote. Empty when either marker is not
// found; the result is not trimmed.
std::string textBetween(std::string_view text, std::string_view startMarker,
                        std::string_view endMarker);

// Everything after the last occurrence of `marker` (case-sensitive), or
// empty when the marker does not occur.
std::string textAfterLast(std::string_view text, std::string_view marker);

// A fetched page body as text: every zero byte becomes a space.
std::string pageText(std::string_view body);

}  // namespace tessaly
