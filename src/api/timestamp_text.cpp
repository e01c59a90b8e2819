#include "api/timestamp_text.h"

namespace tessaly {
namespace {

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar
// (H. Hinnant's days_from_civil), so no time zone or mktime takes part.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

constexpr std::int64_t kBaseOffsetSeconds = 8 * 3600;  // the count starts at 08:00:00

}  // namespace

std::int64_t secondsSinceBase(const LocalTime& time) {
  const std::int64_t days = daysFromCivil(time.year, time.month, time.day);
  return days * 86400 + time.hour * 3600 + time.minute * 60 + time.second - kBaseOffsetSeconds;
}

std::string timestampText(const Clock& clock, bool seconds) {
  const LocalTime withMillisecond = clock.now();
  const std::int64_t count = secondsSinceBase(clock.now());
  return std::to_string(seconds ? count : count * 1000 + withMillisecond.millisecond);
}

}  // namespace tessaly
