#include "app/platform.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#ifdef __linux__
#include <sched.h>

namespace tessaly {
namespace {

cpu_set_t threadMask() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  sched_getaffinity(0, sizeof mask, &mask);
  return mask;
}

int lowestProcessor(const cpu_set_t& mask) {
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) return cpu;
  }
  return -1;
}

// Threads that were running before the call are bound as well as the caller
// and the threads started after it. (Binds this test's process.)
TEST(Platform, BindsEarlierAndLaterThreadsToTheFirstProcessor) {
  const cpu_set_t before = threadMask();
  if (CPU_COUNT(&before) < 2) GTEST_SKIP() << "only one processor to run on";
  const int first = lowestProcessor(before);

  std::promise<void> bound;
  std::shared_future<void> boundSignal = bound.get_future().share();
  cpu_set_t earlier;
  std::thread earlierThread([&] {
    boundSignal.wait();
    earlier = threadMask();
  });
  bindToFirstProcessor();
  bound.set_value();
  earlierThread.join();
  cpu_set_t later;
  std::thread([&] { later = threadMask(); }).join();
  cpu_set_t caller = threadMask();

  for (const cpu_set_t* mask : {&earlier, &caller, &later}) {
    EXPECT_EQ(CPU_COUNT(mask), 1);
    EXPECT_TRUE(CPU_ISSET(first, mask));
  }
}

}  // namespace
}  // namespace tessaly
#endif
