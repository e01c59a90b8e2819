#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessaly {

// Writes `bytes` as the whole content of `path`: a temporary file in the same
// folder, flushed, then renamed over `path`. On failure the temporary file is
// removed, `path` is left as it was, and the reason (the system's error text,
// in English) is returned; an empty text means success.
std::string writeWholeFile(const std::filesystem::path& path, std::string_view bytes);

// A temporary name beside `path` for a file that is renamed over it later.
std::filesystem::path temporaryPathBeside(const std::filesystem::path& path);

// A path as GBK text, for messages to the user.
std::string pathText(const std::filesystem::path& path);

// The system's error text for the last failed call.
std::string lastErrorText();

}  // namespace tessaly
