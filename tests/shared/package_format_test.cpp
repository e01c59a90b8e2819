/*
 * Checks that packageFormatText and parsePackageFormat undo each other for every value in
 * kPackageFormats, and that parsing accepts only the exact texts. Padding, leading zeros, decimals
 * and unknown numbers are refused.
 */
#include "shared/package_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessaly {
namespace {

TEST(PackageFormatTest, EveryFormatReadsBackFromItsText) {
  for (PackageFormat format : kPackageFormats) {
    EXPECT_EQ(parsePackageFormat(packageFormatText(format)), format) << packageFormatText(format);
  }
  EXPECT_EQ(packageFormatText(PackageFormat::assistant4), "4");
  EXPECT_EQ(packageFormatText(PackageFormat::assistant5), "5");
}

TEST(PackageFormatTest, OnlyTheExactNumbersAreFormats) {
  for (const std::string text : {"", "6", "0", " 4", "4 ", "04", "4.0", "45", "x"}) {
    EXPECT_EQ(parsePackageFormat(text), std::nullopt) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace tessaly
