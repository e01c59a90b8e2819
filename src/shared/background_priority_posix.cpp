#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "shared/background_priority.h"

namespace tessaly {
namespace {

// Nice steps added on Linux: the scheduler then gives the window thread about
// three times the share of any one worker.
constexpr int kNiceSteps = 5;

}  // namespace

void runAtBackgroundPriority() {
#if defined(__linux__)
  // On Linux a thread id names just that thread here.
  const auto self = static_cast<id_t>(::gettid());
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, self);
  if (errno == 0) ::setpriority(PRIO_PROCESS, self, nice + kNiceSteps);
#endif
}

}  // namespace tessaly
