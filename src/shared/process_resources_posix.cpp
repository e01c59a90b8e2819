#include <malloc.h>
#include <sched.h>

#include <cstdlib>
#include <filesystem>

#include "shared/process_resources.h"

namespace tessaly {

bool trimWorkingSet() {
#if defined(__GLIBC__)
  malloc_trim(0);  // says only whether memory went back, not whether it could
#endif
  return true;
}

void bindToFirstProcessor() {
#if defined(__linux__)
  // The first processor this process may use (a container may withhold
  // processor 0).
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed)) ++first;
  if (first == CPU_SETSIZE) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(first, &set);
  // Linux binds threads one by one: bind this one (threads it starts later
  // inherit the mask), then every other thread the process already has.
  sched_setaffinity(0, sizeof set, &set);
  std::error_code ignored;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
    const pid_t thread = static_cast<pid_t>(std::atol(task.path().filename().c_str()));
    if (thread > 0) sched_setaffinity(thread, sizeof set, &set);
  }
#endif
}

}  // namespace tessaly
