#pragma once

#include <string>
#include <string_view>

#include "copy/item_record.h"

namespace tessaly {

// Stands for a double quote that delimits a field while rows are collected;
// the package file turns every marker into a quote.
inline constexpr std::string_view kMarkerQuote = "|*|";

// The row writers of the package layouts (copy/package_layout.h): one row
// in marker form, ending in "\r\n". Inside a quoted field a raw quote
// reaches the file doubled (the description's quotes are doubled by its
// clean-up already) and a "|*|" in a value reaches it as one quote
// character, so a value never shifts the columns. A quoted value ending in
// "|*" is closed by a quote instead of a marker.

// 46 fields; the last is the item link on `mallHost`.
std::string assistantFourRow(const ItemRecord& record, std::string_view mallHost);
// 44 fields; no item link, `mallHost` is not used.
std::string assistantFiveRow(const ItemRecord& record, std::string_view mallHost);

}  // namespace tessaly
