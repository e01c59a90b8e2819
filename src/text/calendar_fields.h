#pragma once

#include <ctime>

namespace tessaly {

// The calendar fields of a moment in the machine's zone or, without
// `local`, in UTC, by the platform's thread-safe conversion.
std::tm calendarFields(std::time_t seconds, bool local);

}  // namespace tessaly
