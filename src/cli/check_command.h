#pragma once

#include <filesystem>

#include "cli/cli_command.h"

namespace tessaly {

class CliConsole;

// The options of `check`, as typed.
struct CheckArgs {
  std::filesystem::path package;
};

// tessaly-cli check PACKAGE.csv
//
// Reads the package as the listing tool will (checkPackage) and prints a
// summary and each problem with its line. Exit code 0 when the package is
// clean, 2 when problems were found.
int runCheckCommand(const CheckArgs& args, CliConsole& console);

// The row of `check` in the command table.
CliCommand checkCommand();

}  // namespace tessaly
