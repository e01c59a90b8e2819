#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tessaly::gui_test {

// The item ids of a package's rows in file order, read by the package
// check's CSV reader; empty when the package has no known header.
std::vector<std::string> packageItemIds(const std::filesystem::path& package);

// The problems `checkPackage` finds in a package, as it words them.
std::vector<std::string> packageProblems(const std::filesystem::path& package);

}  // namespace tessaly::gui_test
