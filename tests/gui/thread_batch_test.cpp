#include "app/thread_batch.h"

#include <QTest>
#include <thread>
#include <vector>

#include "gui/window_fixture.h"

namespace tessaly::gui_test {
namespace {

// Values pushed by several threads at once all arrive, once each, and each
// thread's values keep their order.
TEST(ThreadBatch, EveryValueArrivesOnceInItsThreadsOrder) {
  constexpr int kThreads = 5;
  constexpr int kValuesEach = 2000;
  QObject owner;
  std::vector<std::pair<int, int>> arrived;  // thread, value
  auto* batch =
      new ThreadBatch<std::pair<int, int>>(&owner, [&](std::vector<std::pair<int, int>> values) {
        arrived.insert(arrived.end(), values.begin(), values.end());
      });

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([batch, t] {
      for (int n = 0; n < kValuesEach; ++n) batch->push({t, n});
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_TRUE(waitFor([&] { return arrived.size() >= kThreads * kValuesEach; }));
  QTest::qWait(100);  // a value applied twice would arrive after the last

  ASSERT_EQ(arrived.size(), static_cast<std::size_t>(kThreads * kValuesEach));
  std::vector<int> next(kThreads, 0);
  for (const auto& [t, n] : arrived)
    ASSERT_EQ(n, next[static_cast<std::size_t>(t)]++) << "thread " << t;
}

}  // namespace
}  // namespace tessaly::gui_test
