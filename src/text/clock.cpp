#include "text/clock.h"

#include <chrono>
#include <ctime>

namespace tessaly {
namespace {

class SystemClock : public Clock {
 public:
  LocalTime now() const override {
    const auto point = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(point);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(point.time_since_epoch()).count() %
        1000;
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,           local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(millis)};
  }
};

}  // namespace

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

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
