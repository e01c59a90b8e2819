#pragma once

#include <QString>
#include <filesystem>

namespace tessaly {

// A path as the window shows it: in the system's form, whatever separators
// the home folder was given with.
QString pathString(std::filesystem::path path);

std::filesystem::path toPath(const QString& text);

// `file` with `suffix` added when its file name (not a folder's) has no ".".
QString withDefaultSuffix(const QString& file, const QString& suffix);

}  // namespace tessaly
