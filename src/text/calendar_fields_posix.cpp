/*
 * Fills the calendar fields with the reentrant POSIX conversions localtime_r or gmtime_r.
 */
#include "text/calendar_fields.h"

namespace tessaly {

std::tm calendarFields(std::time_t seconds, bool local) {
  std::tm time{};
  local ? localtime_r(&seconds, &time) : gmtime_r(&seconds, &time);
  return time;
}

}  // namespace tessaly
