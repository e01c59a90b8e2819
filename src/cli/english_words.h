#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// "1 item", "2 items", "0 items": `count` and the noun, with "s" added
// unless the count is one. `plural` overrides the added "s" ("properties").
std::string countOf(long long count, std::string_view noun, std::string_view plural = {});

// A count with its thousands grouped: 5000 as "5,000".
std::string groupedNumber(long long count);

// The word of `known` nearest to `typed` by edit distance (insertions,
// deletions, substitutions and swaps of neighbours), or "" when none is near
// enough to be what was meant: at most two edits, and fewer than half of
// the typed word's letters.
std::string closestWord(std::string_view typed, const std::vector<std::string>& known);

}  // namespace tessaly
