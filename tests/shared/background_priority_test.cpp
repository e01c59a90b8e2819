#include "shared/background_priority.h"

#include <gtest/gtest.h>

#include <thread>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace tessaly {
namespace {

#ifdef __linux__
// A nice value: higher is lower.
using Thread = pid_t;
Thread currentThread() { return ::gettid(); }
int lowness(Thread thread) { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread)); }
#elif defined(_WIN32)
// A pseudo handle names whichever thread uses it, so the real one is kept.
using Thread = DWORD;
Thread currentThread() { return GetCurrentThreadId(); }
int lowness(Thread thread) {
  const HANDLE handle = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread);
  const int priority = GetThreadPriority(handle);
  CloseHandle(handle);
  return -priority;
}
#endif

#if defined(__linux__) || defined(_WIN32)
// Only the calling thread drops below the others: the window thread of the
// same process must keep its priority.
TEST(BackgroundPriority, LowersTheCallingThreadOnly) {
  const Thread mainThread = currentThread();
  const int mainBefore = lowness(mainThread);
  int workerBefore = 0;
  int workerAfter = 0;
  std::thread worker([&] {
    workerBefore = lowness(currentThread());
    runAtBackgroundPriority();
    workerAfter = lowness(currentThread());
  });
  worker.join();

  EXPECT_GT(workerAfter, workerBefore);
  EXPECT_EQ(lowness(mainThread), mainBefore);
}
#endif

}  // namespace
}  // namespace tessaly
