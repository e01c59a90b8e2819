#include "cli/unreachable.h"

#include "cli/cli_console.h"
#include "cli/exit_codes.h"
#include "net/host_reach.h"

namespace tessaly {

bool reportUnreachable(const std::string& command, const std::string& host, CliConsole& console) {
  std::optional<Failure> failure = hostReachFailure(host);
  if (!failure) return false;
  failure->where.clear();  // the line names the host already
  console.error(command + ": cannot reach " + host + ": " + englishFailureText(*failure));
  return true;
}

int reportStartupFailure(const std::string& command, const StartupConfig& startup,
                         CliConsole& console) {
  const std::string& maker = startup.hosts.maker;
  if (!maker.empty() && reportUnreachable(command, maker, console)) return kExitUnreachable;
  std::string problems = startupProblems(startup);
  if (!problems.empty() && problems.back() == '\n') problems.pop_back();
  console.error(command + ": " + englishFailureText(startupFailure(startup)) + "\n" + problems);
  return kExitUsage;
}

}  // namespace tessaly
