#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessaly {

// A file system path from a GBK text (a title, a picture name, a box text).
std::filesystem::path pathFromGbk(std::string_view gbk);

// A path as GBK text, in the platform's own form (backslashes on Windows),
// for log lines and messages.
std::string gbkFromPath(const std::filesystem::path& path);

}  // namespace tessaly
