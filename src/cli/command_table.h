#pragma once

#include <vector>

#include "cli/cli_command.h"

namespace tessaly {

// The commands of tessaly-cli in the order `help` lists them. A command is
// its own file with its row (declare and run next to its code) and one
// entry here.
const std::vector<CliCommand>& commandTable();

}  // namespace tessaly
