/*
 * A PinnedClock built from seconds since the epoch reports that moment as a UTC LocalTime, and
 * does so on every reading. The table includes a leap day and a value beyond 32 bits. A second
 * test checks that beijingNow on a pinned clock still gives the machine's real time, as
 * systemClock reports it.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "support/case_name.h"
#include "text/clock.h"

namespace tessaly {
namespace {

struct PinnedCase {
  const char* label;
  std::int64_t seconds;
  LocalTime expected;
};

class PinnedClockTest : public testing::TestWithParam<PinnedCase> {};

TEST_P(PinnedClockTest, ShowsTheMomentInUtcOnEveryReading) {
  const PinnedClock clock(GetParam().seconds);
  EXPECT_EQ(clock.now(), GetParam().expected);
  // A second reading must match the first, so a pinned clock never advances.
  EXPECT_EQ(clock.now(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PinnedClockTest,
    testing::Values(PinnedCase{"epoch", 0, {1970, 1, 1, 0, 0, 0, 0}},
                    PinnedCase{"late evening", 1700000000, {2023, 11, 14, 22, 13, 20, 0}},
                    PinnedCase{"leap day", 1456704000, {2016, 2, 29, 0, 0, 0, 0}},
                    PinnedCase{"beyond 32 bits", 2147483648, {2038, 1, 19, 3, 14, 8, 0}}),
    testing_support::CaseName());

TEST(PinnedClockGatewayTest, BeijingTimeIsTheMachinesRealOne) {
  const PinnedClock clock(0);
  const LocalTime real = systemClock().beijingNow();
  const LocalTime shown = clock.beijingNow();
  // Only the year is compared, since the two reads happen at slightly different moments. The lower
  // bound shows the value is not the pinned epoch.
  EXPECT_EQ(shown.year, real.year);
  EXPECT_GE(shown.year, 2024);
}

}  // namespace
}  // namespace tessaly
