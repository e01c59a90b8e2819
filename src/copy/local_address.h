#pragma once

#include <string_view>

namespace tessaly {

// What comes before a local file's path in its address (package_paths.h):
// on Windows the drive path follows "file:///", elsewhere the absolute path
// "file://".
std::string_view localAddressPrefix();

}  // namespace tessaly
