#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace tessaly {

// One command of tessaly-cli: the words after the command's name, the
// program's file (for the default home folder), and the two output streams.
// Returns the process exit code.
using CliCommand = int (*)(const std::vector<std::string>& args,
                           const std::filesystem::path& programFile, std::ostream& out,
                           std::ostream& err);

// A GBK log line ("...\r\n") as a UTF-8 terminal line ending in "\n".
std::string terminalLine(const std::string& gbkLine);

}  // namespace tessaly
