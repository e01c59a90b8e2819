#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "shared/package_format.h"

namespace CLI {
class App;
class Option;
class Validator;
}  // namespace CLI

namespace tessaly {

// Option declarations the commands share, so each command's options speak
// alike.

// A whole number from 0, checked on the text.
const CLI::Validator& wholeNumber();

// A whole number from `least` to `most`, said with its bounds, checked on
// the text before any conversion, so a number too large for the type is
// refused in the same words.
CLI::Validator wholeNumberIn(int least, int most);

// A path option or argument into `target`. The words are UTF-8 on every
// platform (commandLineWords), so they become paths through pathFromUtf8: a
// folder named 连衣裙 stays that on Windows, whatever the ANSI code page.
CLI::Option* addPathOption(CLI::App& command, const std::string& name,
                           std::filesystem::path& target, const std::string& help);
CLI::Option* addPathOption(CLI::App& command, const std::string& name,
                           std::optional<std::filesystem::path>& target, const std::string& help);

// The same with the path's current value shown as the default.
CLI::Option* addPathOptionWithDefault(CLI::App& command, const std::string& name,
                                      std::filesystem::path& target, const std::string& help);

inline constexpr const char* kFormatHelp = "package layout: 4 (one header line) or 5 (three)";

// --format takes the number of a package format and stores the format.
CLI::Option* addFormatOption(CLI::App& command, PackageFormat& format, const std::string& help);
CLI::Option* addFormatOption(CLI::App& command, std::optional<PackageFormat>& format,
                             const std::string& help);

}  // namespace tessaly
