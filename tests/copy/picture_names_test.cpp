/*
 * Checks that PictureNames::claim grants a name for a given millisecond once, and remembers
 * claimed names only while their millisecond lies within kWindowMs of the latest millisecond
 * claimed.
 */
#include <gtest/gtest.h>

#include "copy/run_scope.h"

namespace tessaly {
namespace {

// A repeated name is refused only at the same millisecond: "b" at 1000 and "c" at 1001 are still
// granted.
TEST(PictureNamesTest, NameOfTheSameMillisecondIsGivenOutOnce) {
  PictureNames names;
  EXPECT_TRUE(names.claim(1000, "a"));
  EXPECT_FALSE(names.claim(1000, "a"));
  EXPECT_TRUE(names.claim(1000, "b"));
  EXPECT_TRUE(names.claim(1001, "c"));
  EXPECT_FALSE(names.claim(1001, "c"));
}

// With W = kWindowMs, the newest claim at 1000+W is exactly W past 1000, so "a" is still held; the
// claim at 1001+W moves it one past and "a" is dropped.
TEST(PictureNamesTest, RemembersNamesWithinTheWindowAndForgetsOlderOnes) {
  PictureNames names;
  ASSERT_TRUE(names.claim(1000, "a"));
  ASSERT_TRUE(names.claim(1000 + PictureNames::kWindowMs, "b"));
  EXPECT_FALSE(names.claim(1000, "a"));  // still inside the window
  ASSERT_TRUE(names.claim(1001 + PictureNames::kWindowMs, "c"));
  EXPECT_TRUE(names.claim(1000, "a"));  // forgotten: that millisecond is long gone
}

}  // namespace
}  // namespace tessaly
