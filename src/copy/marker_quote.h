#pragma once

#include <string_view>

namespace tessaly {

// Stands for a double quote that delimits a field while rows are collected;
// the package file turns every marker into a quote.
inline constexpr std::string_view kMarkerQuote = "|*|";

}  // namespace tessaly
