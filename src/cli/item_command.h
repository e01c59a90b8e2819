#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace tessaly {

// tessaly-cli item ID [--format 4|5] [--home DIR]
//
// Queries one item through the gateway (with the credential rotation of a
// copy worker) and prints its record, one field a line, as UTF-8; no
// pictures are downloaded. Exit code 0 when the item was read, 2 when the
// answer had no title, 1 for bad arguments or no credential sets.
int runItemCommand(const std::vector<std::string>& args, const std::filesystem::path& programFile,
                   std::ostream& out, std::ostream& err);

}  // namespace tessaly
