#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "cli/cli_command.h"
#include "shared/package_format.h"

namespace tessaly {

class CliConsole;

// The options of `item`, as typed.
struct ItemArgs {
  std::string itemId;
  PackageFormat format = PackageFormat::assistant5;
};

// tessaly-cli item ID [--format 4|5]
//
// Queries one item through the gateway (with the credential rotation of a
// copy worker) and prints its record, one field a line, as UTF-8; no
// pictures are downloaded. Exit code 0 when the item was read, 2 when the
// answer had no title, 1 for a refused option or no credential sets, 5 when
// the gateway cannot be reached, 4 when stopped by Ctrl-C.
int runItemCommand(const ItemArgs& args, const std::filesystem::path& home, CliConsole& console,
                   const std::atomic<bool>& interrupt);

// The row of `item` in the command table.
CliCommand itemCommand();

}  // namespace tessaly
