#include "cli/check_command.h"

#include "cli/cli_console.h"
#include "cli/exit_codes.h"
#include "copy/copy_options.h"
#include "copy/package_check.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

int runCheckCommand(const CheckArgs& args, CliConsole& console) {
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
                 std::to_string(check.rows) + " rows, " + std::to_string(check.pictures) +
                 " pictures in " + gbkToUtf8(gbkFromPath(packageFolder(args.package))) + ", " +
                 std::to_string(check.problems) + " problems");
  return check.problems == 0 ? kExitSucceeded : kExitSomeFailed;
}

}  // namespace tessaly
