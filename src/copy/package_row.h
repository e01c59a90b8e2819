#pragma once

#include <string>
#include <string_view>

#include "copy/item_record.h"

namespace tessaly {

// Stands for a double quote that delimits a field while rows are collected;
// the package file turns every marker into a quote.
inline constexpr std::string_view kMarkerQuote = "|*|";

// The header lines of a package format (4: one line of 46 names; 5: three
// lines of 44 columns), each ending in "\r\n".
std::string packageHeader(int packageFormat);

// One package row in marker form, ending in "\r\n": 46 fields for format 4,
// 44 for format 5. `mallHost` goes into the item link of format 4. Inside a
// quoted field a raw quote reaches the file doubled (the description's
// quotes are doubled by its clean-up already) and a "|*|" in a value
// reaches it as one quote character, so a value never shifts the columns.
// A quoted value ending in "|*" is closed by a quote instead of a marker.
std::string packageRow(const ItemRecord& record, int packageFormat, std::string_view mallHost);

}  // namespace tessaly
