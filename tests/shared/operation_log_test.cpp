/*
 * Tests OperationLog driven by a ManualClock. Each line is a time stamp followed by the text and
 * CRLF. A subscriber first receives the kept lines and then each new line. Only the latest
 * kKeptLines lines are kept, although subscribers are handed every line. Lines appended from
 * several threads at once come out whole.
 */
#include "shared/operation_log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tessaly {
namespace {

TEST(OperationLogTest, LineIsTimeTextThenTextThenCrLf) {
  ManualClock clock({2013, 5, 1, 9, 5, 0});
  OperationLog log(clock);
  log.append("abc");
  ASSERT_EQ(log.lines().size(), 1u);
  // Month 5, hour 9 and minute 5 appear as single digits without leading zeros, and the clock's
  // seconds do not appear at all.
  EXPECT_EQ(log.lines()[0],
            "2013\xC4\xEA"
            "5\xD4\xC2"
            "1\xC8\xD5"
            "9\xCA\xB1"
            "5\xB7\xD6"
            "abc\r\n");
  EXPECT_EQ(log.text(), log.lines()[0]);
}

TEST(OperationLogTest, SubscriberGetsReplayThenNewLinesInOrder) {
  ManualClock clock;
  OperationLog log(clock);
  log.append("one");
  std::vector<std::string> seen;
  log.subscribe([&](const std::string& line) { seen.push_back(line); });
  log.append("two");
  ASSERT_EQ(seen.size(), 2u);
  // The replayed line and the new line arrive in the order they were appended, so the two lists
  // match exactly.
  EXPECT_EQ(seen, log.lines());
}

TEST(OperationLogTest, KeepsOnlyTheLatestLinesButListenersGetAll) {
  ManualClock clock({2013, 5, 1, 0, 0, 0});
  OperationLog log(clock);
  std::size_t followed = 0;
  log.subscribe([&](const std::string&) { ++followed; });
  // Appending five lines past the cap drops exactly the first five, numbered 0 to 4.
  const std::size_t total = OperationLog::kKeptLines + 5;
  for (std::size_t i = 0; i < total; ++i) log.append(std::to_string(i));
  EXPECT_EQ(followed, total);
  const auto kept = log.lines();
  ASSERT_EQ(kept.size(), OperationLog::kKeptLines);
  EXPECT_NE(kept.front().find("\xC8\xD5"
                              "5\r\n"),
            std::string::npos);  // 日5: line 5 is the oldest
  std::size_t replayed = 0;
  log.subscribe([&](const std::string&) { ++replayed; });
  // A late subscriber is replayed only what is still kept, not every line ever appended.
  EXPECT_EQ(replayed, OperationLog::kKeptLines);
}

TEST(OperationLogTest, LinesOfManyThreadsStayWhole) {
  ManualClock clock;
  OperationLog log(clock);
  const std::string text(200, 'x');
  {
    // The jthreads join when the block ends, so all 1000 lines are in before lines() is read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < 5; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 200; ++i) log.append(text);
      });
    }
  }
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1000u);
  // The clock never moves and every text is the same, so all lines are equal; an interleaved
  // append would show up as a line that differs.
  for (const auto& line : lines) EXPECT_EQ(line, lines.front());
}

}  // namespace
}  // namespace tessaly
