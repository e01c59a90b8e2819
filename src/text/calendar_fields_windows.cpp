/*
 * Fills the calendar fields with the Windows conversions localtime_s or gmtime_s, which take the
 * tm first.
 */
#include "text/calendar_fields.h"

namespace tessaly {

std::tm calendarFields(std::time_t seconds, bool local) {
  std::tm time{};
  local ? localtime_s(&time, &seconds) : gmtime_s(&time, &seconds);
  return time;
}

}  // namespace tessaly
