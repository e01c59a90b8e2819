#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "shared/path_text.h"

namespace tessaly {

// The file address of a local file as a description refers to it:
// "file:///D:\out\shop1\Red cup\0123456789abcdef.jpg" on Windows,
// "file:///home/u/out/shop1/Red cup/0123456789abcdef.jpg" elsewhere. The
// path is made absolute first, so the address works wherever the package is
// opened on this machine.
std::string localFileAddress(const std::filesystem::path& file);

// The file a local file address names, as localFileAddress writes it; empty
// when `address` is no "file://" address.
std::filesystem::path localFilePath(std::string_view address);

// A folder name made from a title: characters the platform cannot hold in a
// folder name are replaced by "_" (on Windows the reserved characters
// <>:"/\|?* and control characters, and blanks at the end, which Windows
// drops; elsewhere "/" and NUL). Whole GBK characters only.
std::string platformFolderName(std::string_view gbkName);

}  // namespace tessaly
