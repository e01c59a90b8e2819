#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessaly::bench {

// A shop search-result page in GBK, built the same way on every run: page
// head, inline script and style, category navigation with Chinese names, and
// item blocks in the four layouts that the page reader recognises (ordinary
// shop, newer shop design with and without extra link attributes, shop
// street), each with a Chinese title and a price. Grows to at least
// `minimumBytes`; `seed` picks the ids, titles and prices.
std::string resultPageGbk(std::size_t minimumBytes, std::uint32_t seed);

}  // namespace tessaly::bench
