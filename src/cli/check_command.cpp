#include "cli/check_command.h"

#include "cli/cli_console.h"
#include "cli/exit_codes.h"
#include "copy/copy_options.h"
#include "copy/package_check.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

std::string problemText(const PackageProblem& problem) {
  std::string text;
  switch (problem.kind) {
    case PackageProblemKind::unreadable:
      text = "cannot read the file";
      break;
    case PackageProblemKind::unknownHeader:
      text = "the header is neither the format 4 nor the format 5 layout";
      break;
    case PackageProblemKind::notGbk:
      text = "not GBK text";
      break;
    case PackageProblemKind::badQuoting:
      text = "broken quoting: a quote inside an unquoted field or text after a closing quote";
      break;
    case PackageProblemKind::truncatedRow:
      text = "the row is cut short";
      break;
    case PackageProblemKind::columnCount:
      text = "wrong column count";
      break;
    case PackageProblemKind::missingPicture:
      text = "picture missing";
      break;
    case PackageProblemKind::emptyPicture:
      text = "picture file is empty";
      break;
    case PackageProblemKind::notAPicture:
      text = "picture file is not a known picture type";
      break;
    case PackageProblemKind::missingLocalFile:
      text = "the description names a local file that does not exist";
      break;
  }
  if (!problem.detail.empty()) text += ": " + problem.detail;
  return (problem.line > 0 ? "line " + std::to_string(problem.line) + ": " : "") + text;
}

}  // namespace

int runCheckCommand(const CheckArgs& args, CliConsole& console) {
  const PackageCheck check = checkPackage(args.package);
  for (const PackageProblem& problem : check.problems) console.result(problemText(problem));
  const std::string name = gbkToUtf8(gbkFromPath(args.package));
  if (!check.format) {
    console.result(name + ": not a package");
    return kExitSomeFailed;
  }
  console.result(name + ": format " + std::string(packageFormatText(*check.format)) + ", " +
                 std::to_string(check.rows) + " rows, " + std::to_string(check.pictures) +
                 " pictures in " + gbkToUtf8(gbkFromPath(packageFolder(args.package))) + ", " +
                 std::to_string(check.problems.size()) + " problems");
  return check.problems.empty() ? kExitSucceeded : kExitSomeFailed;
}

}  // namespace tessaly
