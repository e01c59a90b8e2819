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

// A local file address as it goes into the description, whose quotes are
// doubled: localFileAddress with every quote doubled, so the field still
// reads as the address.
std::string descriptionFileAddress(const std::filesystem::path& file);

// A folder name made from a title, by one rule on every platform, so a
// package made on Linux and one made on Windows are the same and no title
// can put a quote into a path: each character Windows forbids in a name
// (<>:"/\|?* and the control characters) becomes "_"; a name that Windows
// reserves for a device (CON, PRN, AUX, NUL, COM0-9, LPT0-9, in any letter
// case, alone or before a "." or blank) gets "_" in front; a dot or blank at
// the end, which Windows would drop, becomes "_"; an empty name is "_".
// Whole GBK characters only.
std::string portableFolderName(std::string_view gbkName);

}  // namespace tessaly
