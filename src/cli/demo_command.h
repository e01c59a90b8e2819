#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace tessaly {

// tessaly-cli demo [--out DIR] [--format 4|5]
//
// Starts the sandbox marketplace in this process with a fresh home folder,
// collects the items of its first shop into a list file, copies them into a
// package (description pictures included) under DIR (default "out") and
// prints where the package is. Exit codes as for copy.
int runDemoCommand(const std::vector<std::string>& args, const std::filesystem::path& programFile,
                   std::ostream& out, std::ostream& err);

}  // namespace tessaly
