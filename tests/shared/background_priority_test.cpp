#include "shared/background_priority.h"

#include <gtest/gtest.h>

#include <thread>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>

namespace tessaly {
namespace {

int niceOf(pid_t thread) { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread)); }

// Only the calling thread drops below the others: the window thread of the
// same process must keep its priority.
TEST(BackgroundPriority, LowersTheCallingThreadOnly) {
  const pid_t mainThread = ::gettid();
  const int mainBefore = niceOf(mainThread);
  int workerBefore = 0;
  int workerAfter = 0;
  std::thread worker([&] {
    workerBefore = niceOf(::gettid());
    runAtBackgroundPriority();
    workerAfter = niceOf(::gettid());
  });
  worker.join();

  EXPECT_GT(workerAfter, workerBefore);
  EXPECT_EQ(niceOf(mainThread), mainBefore);
}

}  // namespace
}  // namespace tessaly
#endif
