#include "cli/unreachable.h"

#include "api/credential_list.h"
#include "cli/cli_console.h"
#include "cli/exit_codes.h"
#include "net/host_reach.h"
#include "text/code_page.h"

namespace tessaly {

bool reportUnreachable(const std::string& command, const std::string& host, CliConsole& console) {
  const std::string problem = hostReachProblem(host);
  if (problem.empty()) return false;
  console.error(command + ": cannot reach " + host + ": " + problem);
  return true;
}

int reportStartupFailure(const std::string& command, const StartupConfig& startup,
                         CliConsole& console) {
  const std::string& maker = startup.hosts.maker;
  if (!maker.empty() && reportUnreachable(command, maker, console)) return kExitUnreachable;
  std::string problems = startupProblems(startup);
  if (!problems.empty() && problems.back() == '\n') problems.pop_back();
  console.error(command + ": " + gbkToUtf8(credentialLoadFailedText()) + "\n" + problems);
  return kExitUsage;
}

}  // namespace tessaly
