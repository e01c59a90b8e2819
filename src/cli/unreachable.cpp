#include "cli/unreachable.h"

#include <algorithm>
#include <string_view>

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
  console.error(command + ": " + englishFailureText(startupFailure(startup)));
  // One line per source tried, each written as a line of its own: the
  // console shows a line break inside a line as an escape.
  const std::string problems = startupProblems(startup);
  std::size_t start = 0;
  while (start < problems.size()) {
    const std::size_t end = std::min(problems.find('\n', start), problems.size());
    console.error(std::string_view(problems).substr(start, end - start));
    start = end + 1;
  }
  return kExitUsage;
}

}  // namespace tessaly
