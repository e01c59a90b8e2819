#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "copy/item_record.h"
#include "copy/marker_quote.h"

namespace tessaly {

// One item's package row, or why its values give none.
struct PackageRow {
  std::string text;  // marker form, ending in "\r\n"; empty when there are problems
  // GBK, one text for each value that does not fit its column, naming the
  // column and the value.
  std::vector<std::string> problems;
};

// The row writers of the package layouts (copy/package_layout.h).
//
// A quoted field takes any GBK text without NUL bytes, line breaks
// included: a raw quote in it reaches the file doubled (the description's
// quotes are doubled by its clean-up already) and a "|*|" reaches it as one
// quote character, so a value never shifts the columns. A quoted value
// ending in "|*" is closed by a quote instead of a marker.
//
// An unquoted field has a form: a whole number (cid, num, valid_thru, the
// item id) or a plain decimal number (price and the three fees), empty or
// at most kLongestNumber characters; a freight-payer code 0, 1 or 2; a
// status code 100, 200 or instock; a warranty flag 0 or 1. A value that does
// not fit the form of its column, or a quoted value that is no GBK text,
// gives no row but a problem.
inline constexpr std::size_t kLongestNumber = 20;

// What a row takes besides the record: the freight-payer column as the
// layout coded the record's payer, and the item-detail host of the item
// link.
struct RowContext {
  std::string_view freightCode;
  std::string_view mallHost;
};

// 46 fields; the last is the item link on `mallHost`.
PackageRow assistantFourRow(const ItemRecord& record, const RowContext& context);
// 44 fields; no item link, `mallHost` is not used.
PackageRow assistantFiveRow(const ItemRecord& record, const RowContext& context);

}  // namespace tessaly
