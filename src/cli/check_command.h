#pragma once

#include "cli/cli_args.h"

namespace tessaly {

class CliConsole;

// tessaly-cli check PACKAGE.csv
//
// Reads the package as the listing tool will (checkPackage) and prints a
// summary and each problem with its line. Exit code 0 when the package is
// clean, 2 when problems were found.
int runCheckCommand(const CheckArgs& args, CliConsole& console);

}  // namespace tessaly
