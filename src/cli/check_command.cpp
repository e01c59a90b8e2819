#include "cli/check_command.h"

#include <CLI/CLI.hpp>

#include "cli/cli_console.h"
#include "cli/cli_options.h"
#include "cli/english_words.h"
#include "cli/exit_codes.h"
#include "copy/copy_options.h"
#include "copy/package_check.h"
#include "copy/save_path.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

int runCheckCommand(const CheckArgs& args, CliConsole& console) {
  // A missing input, or a folder, is a wrong command line as for every
  // command; anything else that is no regular file (a FIFO, a device) is a
  // problem the check itself reports.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(args.package, error);
  if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
    console.error("check: '" + utf8FromPath(args.package) + "' " +
                  (std::filesystem::exists(status) ? "is not a file" : "does not exist"));
    return kExitUsage;
  }
  // Each problem is printed as it is found: nothing piles up, however large
  // the package.
  const PackageCheck check = checkPackage(args.package, [&console](const PackageProblem& problem) {
    const std::string where = problem.line > 0 ? "line " + std::to_string(problem.line) + ": " : "";
    console.result(where + packageProblemText(problem));
  });
  const std::string name = gbkToUtf8(gbkFromPath(args.package));
  if (!check.format) {
    console.result(name + ": not a package");
    return kExitSomeFailed;
  }
  console.result(name + ": format " + std::string(packageFormatText(*check.format)) + ", " +
                 countOf(check.rows, "row") + ", " + countOf(check.pictures, "picture") + " in " +
                 gbkToUtf8(gbkFromPath(packageFolder(args.package))) + ", " +
                 countOf(static_cast<long long>(check.problems), "problem"));
  return check.problems == 0 ? kExitSucceeded : kExitSomeFailed;
}

namespace {

void declareCheck(CLI::App& check, CheckArgs& args) {
  addPathOption(check, "package", args.package, "the package file")
      ->required()
      ->type_name("PACKAGE.csv");
}

int runCheck(const CheckArgs& args, const CommandContext& context) {
  return runCheckCommand(args, context.console);
}

}  // namespace

CliCommand checkCommand() {
  CliCommand row = commandRow<CheckArgs>(
      "check", "check a package as the listing tool will read it: layout, rows and pictures",
      declareCheck, runCheck);
  row.stoppable = false;  // it writes nothing: Ctrl-C may end it outright
  return row;
}

}  // namespace tessaly
