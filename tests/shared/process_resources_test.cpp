#include "shared/process_resources.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>

#include <cstdlib>
#include <filesystem>
#endif

namespace tessaly {
namespace {

using Processors = std::vector<int>;

#ifdef _WIN32
Processors fromMask(DWORD_PTR mask) {
  Processors processors;
  for (int cpu = 0; cpu < static_cast<int>(8 * sizeof mask); ++cpu) {
    if (mask & (DWORD_PTR{1} << cpu)) processors.push_back(cpu);
  }
  return processors;
}

// Windows reads a thread's processors only by setting them: set the widest
// the process allows, and put back what that call says was there.
Processors threadProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
  const DWORD_PTR mask = SetThreadAffinityMask(GetCurrentThread(), process);
  SetThreadAffinityMask(GetCurrentThread(), mask);
  return fromMask(mask);
}

void allowProcessors(const Processors& processors) {
  DWORD_PTR mask = 0;
  for (const int cpu : processors) mask |= DWORD_PTR{1} << cpu;
  SetProcessAffinityMask(GetCurrentProcess(), mask);
}
#elif defined(__linux__)
Processors threadProcessors() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  sched_getaffinity(0, sizeof mask, &mask);
  Processors processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) processors.push_back(cpu);
  }
  return processors;
}

void allowProcessors(const Processors& processors) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  for (const int cpu : processors) CPU_SET(cpu, &mask);
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    sched_setaffinity(static_cast<pid_t>(std::atol(task.path().filename().c_str())), sizeof mask,
                      &mask);
  }
}
#endif

#if defined(_WIN32) || defined(__linux__)
// Threads that were running before the call are bound as well as the caller
// and the threads started after it, to the first processor the process may
// use. The process gets its processors back afterwards.
TEST(ProcessResources, BindsEarlierAndLaterThreadsToTheFirstProcessor) {
  const Processors before = threadProcessors();
  if (before.size() < 2) GTEST_SKIP() << "only one processor to run on";

  std::promise<void> bound;
  std::shared_future<void> boundSignal = bound.get_future().share();
  Processors earlier;
  std::thread earlierThread([&] {
    boundSignal.wait();
    earlier = threadProcessors();
  });
  bindToFirstProcessor();
  bound.set_value();
  earlierThread.join();
  Processors later;
  std::thread([&] { later = threadProcessors(); }).join();
  const Processors caller = threadProcessors();
  allowProcessors(before);

  const Processors first{before.front()};
  EXPECT_EQ(earlier, first);
  EXPECT_EQ(caller, first);
  EXPECT_EQ(later, first);
  EXPECT_EQ(threadProcessors(), before);
}
#endif

#ifdef _WIN32
// Wine accepts the request without trimming anything, so only that Windows
// takes the call as made is checked here.
TEST(ProcessResources, WindowsTakesTheTrimRequest) { EXPECT_TRUE(trimWorkingSet()); }
#endif

}  // namespace
}  // namespace tessaly
