/*
 * Shared CLI11 option builders: path options that convert their UTF-8 words through pathFromUtf8,
 * a --format option limited to the known package format numbers, and text validators for whole
 * numbers. Each builder returns the CLI11 option so callers can chain required, type_name or
 * default_str. Templates let one body serve both plain and optional targets.
 */
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <vector>

#include "shared/path_text.h"

namespace tessaly {

namespace {

template <typename Target>
CLI::Option* addPathOptionInto(CLI::App& command, const std::string& name, Target& target,
                               const std::string& help) {
  // The word is taken as a plain string and converted by pathFromUtf8, so CLI11 never turns it
  // into a path itself. Assigning a path fits both a path and an optional path target.
  return command.add_option_function<std::string>(
      name, [&target](const std::string& text) { target = pathFromUtf8(text); }, help);
}

template <typename Target>
CLI::Option* addFormatOptionInto(CLI::App& command, Target& format, const std::string& help) {
  std::vector<std::string> numbers;
  // The accepted texts come from kPackageFormats. IsMember refuses any other text before the
  // callback runs, and the callback relies on that when it dereferences parsePackageFormat's
  // result.
  for (PackageFormat each : kPackageFormats) numbers.emplace_back(packageFormatText(each));
  return command
      .add_option_function<std::string>(
          "--format", [&format](const std::string& text) { format = *parsePackageFormat(text); },
          help)
      ->check(CLI::IsMember(numbers))
      ->type_name("4|5");
}

}  // namespace

const CLI::Validator& wholeNumber() {
  static const CLI::Validator validator(
      [](const std::string& text) {
        // Empty text and any sign such as '-' or '+' are refused. There is no upper bound, so
        // "99999999999" passes this check.
        const bool digits =
            !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        return digits ? std::string() : "must be a whole number from 0, not '" + text + "'";
      },
      "WHOLE", "whole number");
  return validator;
}

CLI::Validator wholeNumberIn(int least, int most) {
  const std::string range = std::to_string(least) + " to " + std::to_string(most);
  return CLI::Validator(
      [least, most, range](const std::string& text) {
        int value = 0;
        // from_chars stops at the first non-digit, so requiring the end of the text refuses
        // "12abc". An overflow gives result_out_of_range, so wholeNumberIn(1, 20) answers both
        // "25" and "99999999999" with "takes 1 to 20, not '…'".
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        const bool fits = error == std::errc() && end == text.data() + text.size() &&
                          value >= least && value <= most;
        return fits ? std::string() : "takes " + range + ", not '" + text + "'";
      },
      range);
}

CLI::Option* addPathOption(CLI::App& command, const std::string& name,
                           std::filesystem::path& target, const std::string& help) {
  return addPathOptionInto(command, name, target, help);
}

CLI::Option* addPathOption(CLI::App& command, const std::string& name,
                           std::optional<std::filesystem::path>& target, const std::string& help) {
  return addPathOptionInto(command, name, target, help);
}

CLI::Option* addPathOptionWithDefault(CLI::App& command, const std::string& name,
                                      std::filesystem::path& target, const std::string& help) {
  // The default is read from target when the option is declared, so target must hold its default
  // before this call.
  return addPathOption(command, name, target, help)->default_str(utf8FromPath(target));
}

CLI::Option* addFormatOption(CLI::App& command, PackageFormat& format, const std::string& help) {
  return addFormatOptionInto(command, format, help);
}

CLI::Option* addFormatOption(CLI::App& command, std::optional<PackageFormat>& format,
                             const std::string& help) {
  return addFormatOptionInto(command, format, help);
}

}  // namespace tessaly
