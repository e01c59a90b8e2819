#include "cli/unreachable.h"

#include "cli/cli_console.h"
#include "net/host_reach.h"

namespace tessaly {

bool reportUnreachable(const std::string& command, const std::string& host, CliConsole& console) {
  const std::string problem = hostReachProblem(host);
  if (problem.empty()) return false;
  console.error(command + ": cannot reach " + host + ": " + problem);
  return true;
}

}  // namespace tessaly
