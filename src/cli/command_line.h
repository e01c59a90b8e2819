#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace tessaly {

// tessaly-cli: `args` are the words after the program's name. Parses them
// into the commands' plain option structs, checks what can be checked
// before any request, and runs the command. `programFile` locates the
// default home folder. Returns the exit code (exit_codes.h).
int runCommandLine(const std::vector<std::string>& args, const std::filesystem::path& programFile,
                   std::ostream& out, std::ostream& err);

}  // namespace tessaly
