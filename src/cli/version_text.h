#pragma once

#include <string>

namespace tessaly {

// What --version prints: the program, its version and build type, and the
// versions of the libraries it runs on (libcurl and PCRE2 as loaded now).
std::string versionText(const std::string& programName);

}  // namespace tessaly
