#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tessaly {

// The import format of the listing tool a data package is written for:
// its 4.x or its 5.x version. What each format writes is in its package
// layout (copy/package_layout.h).
enum class PackageFormat { assistant4, assistant5 };

inline constexpr std::array kPackageFormats = {PackageFormat::assistant4,
                                               PackageFormat::assistant5};

// The format's number as the settings file and the command line write it:
// "4" or "5".
std::string_view packageFormatText(PackageFormat format);

// The format a number text names; nothing for any other text.
std::optional<PackageFormat> parsePackageFormat(std::string_view text);

}  // namespace tessaly
