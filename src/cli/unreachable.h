#pragma once

#include <string>

namespace tessaly {

class CliConsole;

// After a failure that an unreachable host would explain: when `host`
// cannot be reached, says "COMMAND: cannot reach HOST: reason" and answers
// true (the command then exits with kExitUnreachable); false when it can.
bool reportUnreachable(const std::string& command, const std::string& host, CliConsole& console);

}  // namespace tessaly
