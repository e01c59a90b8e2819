#include "text/log_time_text.h"

#include <cstdio>

namespace tessaly {
namespace {

// 年 月 日 时 分 秒 in GBK.
constexpr const char* kYear = "\xC4\xEA";
constexpr const char* kMonth = "\xD4\xC2";
constexpr const char* kDay = "\xC8\xD5";
constexpr const char* kHour = "\xCA\xB1";
constexpr const char* kMinute = "\xB7\xD6";
constexpr const char* kSecond = "\xC3\xEB";

}  // namespace

std::string logTimeText(const LocalTime& t) {
  char buffer[96];
  int length = std::snprintf(buffer, sizeof buffer, "%d%s%d%s%d%s", t.year, kYear, t.month, kMonth,
                             t.day, kDay);
  const auto rest = sizeof buffer - static_cast<std::size_t>(length);
  if (t.second != 0) {
    std::snprintf(buffer + length, rest, "%d%s%d%s%d%s", t.hour, kHour, t.minute, kMinute, t.second,
                  kSecond);
  } else if (t.minute != 0) {
    std::snprintf(buffer + length, rest, "%d%s%d%s", t.hour, kHour, t.minute, kMinute);
  } else if (t.hour != 0) {
    std::snprintf(buffer + length, rest, "%d%s", t.hour, kHour);
  }
  return buffer;
}

}  // namespace tessaly
