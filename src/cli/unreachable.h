#pragma once

#include <string>

#include "api/startup_loader.h"

namespace tessaly {

class CliConsole;

// After a failure that an unreachable host would explain: when `host`
// cannot be reached, says "COMMAND: cannot reach HOST: reason" and answers
// true (the command then exits with kExitUnreachable); false when it can.
bool reportUnreachable(const std::string& command, const std::string& host, CliConsole& console);

// Start-up found no credential sets: says why (an unreachable maker's
// server, or each place looked at and what it gave) and returns the exit
// code, kExitUnreachable or kExitUsage.
int reportStartupFailure(const std::string& command, const StartupConfig& startup,
                         CliConsole& console);

}  // namespace tessaly
