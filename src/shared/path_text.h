#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessaly {

// A file system path from a GBK text (a title, a picture name, a box text).
std::filesystem::path pathFromGbk(std::string_view gbk);

// A path from a UTF-8 text (a command-line word, a name in a UTF-8 file),
// through the wide-character form on Windows.
std::filesystem::path pathFromUtf8(std::string_view utf8);

// A path as UTF-8 text, for terminal lines. Unlike path::string(), never
// fails on Windows for characters outside the ANSI code page.
std::string utf8FromPath(const std::filesystem::path& path);

// A path as GBK text, in the platform's own form (backslashes on Windows),
// for log lines and messages.
std::string gbkFromPath(const std::filesystem::path& path);

}  // namespace tessaly
