/*
 * Formats counts with their nouns and with grouped thousands for messages. It also finds the known
 * word nearest a mistyped one, using an optimal string alignment distance in which a swap of
 * neighbouring letters costs one edit.
 */
#include "cli/english_words.h"

#include <algorithm>
#include <limits>

namespace tessaly {

namespace {

// Optimal string alignment distance: Levenshtein plus the swap of two
// neighbouring letters ("cpoy" is one edit from "copy").
std::size_t editDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b; the first row
  // and column are the cost of inserting or deleting everything.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // The swap case. For "cpoy" against "copy" at i=j=3, "po" and "op" are swapped and d[1][1]
      // is 0, so d[3][3] becomes 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string countOf(long long count, std::string_view noun, std::string_view plural) {
  std::string text = std::to_string(count) + " ";
  if (count == 1) return text + std::string(noun);
  return text + (plural.empty() ? std::string(noun) + "s" : std::string(plural));
}

std::string groupedNumber(long long count) {
  std::string digits = std::to_string(count < 0 ? -count : count);
  // Inserts a comma every three digits from the right: "1234567" gets one at 4, then at 1, giving
  // "1,234,567".
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return (count < 0 ? "-" : "") + digits;
}

std::string closestWord(std::string_view typed, const std::vector<std::string>& known) {
  constexpr std::size_t kMostEdits = 2;
  std::string best;
  std::size_t bestDistance = std::numeric_limits<std::size_t>::max();
  for (const std::string& word : known) {
    const std::size_t distance = editDistance(typed, word);
    // Strict < keeps the first of equally near words in the order of known.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = word;
    }
  }
  // With an empty known the distance stays at max, so "" is returned. Short words need a closer
  // match: "cp" against "cd" is one edit, but 2*1 < 2 fails, so nothing is suggested.
  const bool near = bestDistance <= kMostEdits && 2 * bestDistance < typed.size();
  return near ? best : std::string();
}

}  // namespace tessaly
