/*
 * Platform calls for trimming process memory and pinning the process to processor 0, each doing
 * nothing where no branch applies.
 */
#include "app/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <malloc.h>
#include <sched.h>
#endif

namespace tessaly {

void trimWorkingSet() {
#ifdef _WIN32
  // Passing -1 for both sizes asks Windows to remove as many pages as it can from the working set.
  SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
#elif defined(__GLIBC__)
  // Gives free heap memory back to the system; other platforms do nothing.
  malloc_trim(0);
#endif
}

void bindToFirstProcessor() {
#ifdef _WIN32
  SetProcessAffinityMask(GetCurrentProcess(), 1);
#elif defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(0, &set);
  sched_setaffinity(0, sizeof set, &set);  // this thread; threads started later inherit it
#endif
}

}  // namespace tessaly
