#include <QPlainTextEdit>
#include <thread>
#include <vector>

#include "app/log_feed.h"
#include "gui/window_fixture.h"

namespace tessaly::gui_test {
namespace {

// Lines pushed by several threads at once all reach the box, one line each,
// and each thread's lines keep their order.
TEST(LogFeed, EveryLineArrivesInItsThreadsOrder) {
  constexpr int kThreads = 5;
  constexpr int kLinesEach = 2000;
  QPlainTextEdit box;
  auto* feed = new LogFeed(box);

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([feed, t] {
      for (int n = 0; n < kLinesEach; ++n) feed->push(QStringLiteral("%1 %2").arg(t).arg(n));
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_TRUE(waitFor([&] { return box.blockCount() >= kThreads * kLinesEach; }));

  const QStringList lines = box.toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), kThreads * kLinesEach);
  std::vector<int> next(kThreads, 0);
  for (const QString& line : lines) {
    const QStringList parts = line.split(QLatin1Char(' '));
    ASSERT_EQ(parts.size(), 2) << line.toStdString();
    const int t = parts[0].toInt();
    ASSERT_EQ(parts[1].toInt(), next[static_cast<std::size_t>(t)]++) << "thread " << t;
  }
}

}  // namespace
}  // namespace tessaly::gui_test
