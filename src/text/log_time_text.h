#pragma once

#include <string>

#include "text/clock.h"

namespace tessaly {

// The time text that begins every operation-log line, in GBK:
// "2013年5月1日9时5分" — the date always, then the time down to its last
// non-zero part (seconds, minutes or hours), or no time at midnight.
std::string logTimeText(const LocalTime& time);

}  // namespace tessaly
