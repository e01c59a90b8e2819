/*
 * Checks how local times become a signed count of seconds and how timestampText turns clock
 * readings into text. secondsSinceBase is table-tested across leap days, century years, values
 * above 32 bits and times before the base. The text tests use either a ManualClock or a
 * SequenceClock. The SequenceClock shows that the seconds-and-milliseconds form reads the clock
 * twice.
 */
#include "api/timestamp_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/case_name.h"

namespace tessaly {
namespace {

// One table row: the label names the generated test, and expected is the count for time.
struct SecondsCase {
  const char* label;
  LocalTime time;
  std::int64_t expected;
};

class SecondsSinceBaseTest : public testing::TestWithParam<SecondsCase> {};

TEST_P(SecondsSinceBaseTest, CountsFromEightOClockOnNewYear1970) {
  EXPECT_EQ(secondsSinceBase(GetParam().time), GetParam().expected);
}

// The base itself is 1970-01-01 08:00, so midnight that day is 8 × 3600 = 28800 seconds before it.
// 2100 is not a leap year, so 28 February ends one second before 1 March. The 2038 row is 2^31,
// one past the largest 32-bit signed value.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecondsSinceBaseTest,
    testing::Values(
        SecondsCase{"base", {1970, 1, 1, 8, 0, 0}, 0},
        SecondsCase{"midnight before the base", {1970, 1, 1, 0, 0, 0}, -28800},
        SecondsCase{"noon 2016", {2016, 1, 1, 12, 0, 0}, 1451620800},
        SecondsCase{"last second of 2013", {2013, 12, 31, 23, 59, 59}, 1388505599},
        SecondsCase{"first second of 2014", {2014, 1, 1, 0, 0, 0}, 1388505600},
        SecondsCase{"leap day", {2016, 2, 29, 0, 0, 0}, 1456675200},
        SecondsCase{"first of march after a leap day", {2016, 3, 1, 0, 0, 0}, 1456761600},
        SecondsCase{"end of february 2100", {2100, 2, 28, 23, 59, 59}, 4107513599},
        SecondsCase{"march 2100 follows without a leap day", {2100, 3, 1, 0, 0, 0}, 4107513600},
        SecondsCase{"beyond 32 bits", {2038, 1, 19, 11, 14, 8}, 2147483648},
        SecondsCase{"before 1970", {1900, 1, 1, 0, 0, 0}, -2209017600}),
    testing_support::CaseName());

// Shows the given times one after the other, repeating the last.
class SequenceClock : public Clock {
 public:
  // Returns the listed times in turn and keeps returning the last one once the list is used up.
  // m_next is mutable because now() is const.
  explicit SequenceClock(std::vector<LocalTime> times) : m_times(std::move(times)) {}
  LocalTime now() const override {
    const LocalTime time = m_times[std::min(m_next, m_times.size() - 1)];
    ++m_next;
    return time;
  }

 private:
  std::vector<LocalTime> m_times;
  mutable std::size_t m_next = 0;
};

TEST(TimestampTextTest, SecondsForm) {
  const ManualClock clock({2016, 1, 1, 12, 0, 0, 250});
  EXPECT_EQ(timestampText(clock, true), "1451620800");
}

TEST(TimestampTextTest, MillisecondsFormAddsTheMillisecond) {
  const ManualClock clock({2016, 1, 1, 12, 0, 0, 250});
  EXPECT_EQ(timestampText(clock, false), "1451620800250");
}

// 999 comes from the first reading. 1451620801 comes from the second reading, at 12:00:01, so the
// milliseconds are read before the seconds.
TEST(TimestampTextTest, MillisecondsComeFromTheFirstReadingAndSecondsFromTheSecond) {
  const SequenceClock clock({{2016, 1, 1, 12, 0, 0, 999}, {2016, 1, 1, 12, 0, 1, 3}});
  EXPECT_EQ(timestampText(clock, false), "1451620801999");
}

// One second before the base gives a leading minus sign.
TEST(TimestampTextTest, NegativeBeforeTheBase) {
  const ManualClock clock({1970, 1, 1, 7, 59, 59, 0});
  EXPECT_EQ(timestampText(clock, true), "-1");
}

}  // namespace
}  // namespace tessaly
