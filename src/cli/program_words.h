#pragma once

#include <string>
#include <vector>

namespace tessaly {

// The program's words after its own name, in UTF-8: on Windows taken from
// the wide-character command line (argv holds them in the ANSI code page,
// which may not hold a file's name), with the console set to show UTF-8.
std::vector<std::string> commandLineWords(int argc, char** argv);

}  // namespace tessaly
