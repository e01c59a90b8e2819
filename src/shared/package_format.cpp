/*
 * Maps each package format to its number text and back; parsing compares exactly against each
 * format's text, so "4 " or "v4" gives nothing.
 */
#include "shared/package_format.h"

namespace tessaly {

std::string_view packageFormatText(PackageFormat format) {
  switch (format) {
    case PackageFormat::assistant4:
      return "4";
    case PackageFormat::assistant5:
      return "5";
  }
  return {};
}

std::optional<PackageFormat> parsePackageFormat(std::string_view text) {
  for (PackageFormat format : kPackageFormats) {
    if (packageFormatText(format) == text) return format;
  }
  return std::nullopt;
}

}  // namespace tessaly
