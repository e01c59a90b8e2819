#include "text/clock.h"

#include <chrono>
#include <ctime>
#include <utility>

#include "text/calendar_fields.h"

namespace tessaly {
namespace {

constexpr std::time_t kBeijingOffsetSeconds = 8 * 3600;

// The calendar date and time of a moment with its millisecond, in the
// machine's zone or, without `local`, in UTC.
LocalTime calendarTime(std::time_t seconds, int millisecond, bool local) {
  const std::tm time = calendarFields(seconds, local);
  return {time.tm_year + 1900, time.tm_mon + 1, time.tm_mday, time.tm_hour,
          time.tm_min,         time.tm_sec,     millisecond};
}

class SystemClock : public Clock {
 public:
  LocalTime now() const override {
    const auto [seconds, millisecond] = reading();
    return calendarTime(seconds, millisecond, true);
  }

  LocalTime beijingNow() const override {
    const auto [seconds, millisecond] = reading();
    // Beijing keeps no daylight saving time: UTC plus eight hours all year.
    return calendarTime(seconds + kBeijingOffsetSeconds, millisecond, false);
  }

 private:
  static std::pair<std::time_t, int> reading() {
    const auto point = std::chrono::system_clock::now();
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(point.time_since_epoch()).count() %
        1000;
    return {std::chrono::system_clock::to_time_t(point), static_cast<int>(millis)};
  }
};

}  // namespace

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

PinnedClock::PinnedClock(std::int64_t secondsSince1970)
    : m_time(calendarTime(static_cast<std::time_t>(secondsSince1970), 0, false)) {}

LocalTime ManualClock::now() const {
  ++m_readings;
  std::lock_guard lock(m_mutex);
  return m_time;
}

void ManualClock::set(LocalTime time) {
  std::lock_guard lock(m_mutex);
  m_time = time;
}

}  // namespace tessaly
