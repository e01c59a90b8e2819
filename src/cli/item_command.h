#pragma once

#include <atomic>
#include <filesystem>

#include "cli/cli_args.h"

namespace tessaly {

class CliConsole;

// tessaly-cli item ID [--format 4|5]
//
// Queries one item through the gateway (with the credential rotation of a
// copy worker) and prints its record, one field a line, as UTF-8; no
// pictures are downloaded. Exit code 0 when the item was read, 2 when the
// answer had no title, 1 for a refused option or no credential sets, 5 when
// the gateway cannot be reached, 4 when stopped by Ctrl-C.
int runItemCommand(const ItemArgs& args, const std::filesystem::path& home, CliConsole& console,
                   const std::atomic<bool>& interrupt);

}  // namespace tessaly
