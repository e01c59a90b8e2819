#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tessaly {

// A local date and time as the machine's clock shows it, with no zone applied.
struct LocalTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// The source of local time for log lines, timestamps and file names.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() const = 0;
  // The same moment as the date and time in Beijing (UTC+8), whatever zone
  // the machine is set to: the REST gateway checks its timestamps in that
  // zone. A clock that knows no zones (a test's) shows its one time here.
  virtual LocalTime beijingNow() const { return now(); }
};

// The machine's local clock.
Clock& systemClock();

// A clock whose local time stands still at one moment, given in seconds
// since 1970 and shown as that moment's UTC date and time, so names made
// from it come out the same on every run and every machine. Its Beijing
// time is the machine's real one: the gateway refuses stale timestamps.
class PinnedClock : public Clock {
 public:
  explicit PinnedClock(std::int64_t secondsSince1970);

  LocalTime now() const override { return m_time; }
  LocalTime beijingNow() const override { return systemClock().beijingNow(); }

 private:
  LocalTime m_time;
};

// A clock that shows a set time and counts how often it was read; tests pin
// time with it and check that no reading happened where none may.
class ManualClock : public Clock {
 public:
  explicit ManualClock(LocalTime time = {}) : m_time(time) {}

  LocalTime now() const override;
  void set(LocalTime time);
  int readings() const { return m_readings.load(); }

 private:
  mutable std::mutex m_mutex;
  LocalTime m_time;
  mutable std::atomic<int> m_readings{0};
};

}  // namespace tessaly
