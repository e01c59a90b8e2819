#pragma once

#include <cstdint>
#include <string>

#include "text/clock.h"

namespace tessaly {

// Whole seconds from 1970-01-01 08:00:00 to the given local date and time,
// both taken as plain calendar values with no zone conversion. Negative
// before that moment.
std::int64_t secondsSinceBase(const LocalTime& time);

// The count of seconds (`seconds` true) or milliseconds from
// 1970-01-01 08:00:00 to the clock's local time, as decimal text. The clock
// is read twice: once with its millisecond, then again for the second that
// is counted.
std::string timestampText(const Clock& clock, bool seconds);

}  // namespace tessaly
