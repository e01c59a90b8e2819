/*
 * Tests the console's output rules and its progress meter. The rules covered are the escaping of
 * control characters, lines staying whole under concurrent writers, and quiet mode keeping only
 * errors and results. For the meter, the tests cover the redraw throttle and the rate taken over
 * recent seconds.
 */
#include "cli/cli_console.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "cli/progress_meter.h"
#include "cli/terminal_text.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;

struct EscapeCase {
  std::string label;
  std::string text;
  std::string shown;
};

class EscapeControlsTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeControlsTest, ControlCharactersAreShownEscaped) {
  // Printable UTF-8, multi-byte included, passes through. C0 controls, DEL and C1 controls become
  // \xHH. For example, U+009B (bytes C2 9B) shows as \x9B, while the no-break space (C2 A0) stays
  // as it is.
  EXPECT_EQ(escapeControls(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeControlsTest,
    ::testing::Values(EscapeCase{"plain", "Red cup 12", "Red cup 12"},
                      EscapeCase{"chinese", "红色杯子", "红色杯子"},
                      EscapeCase{"accented", "caf\xC3\xA9", "caf\xC3\xA9"},
                      EscapeCase{"escape_sequence", "\x1B[2Jgone", "\\x1B[2Jgone"},
                      EscapeCase{"line_breaks_and_tab", "a\r\nb\tc", "a\\x0D\\x0Ab\\x09c"},
                      EscapeCase{"delete", "a\x7F", "a\\x7F"},
                      EscapeCase{"c1_csi",
                                 "a\xC2\x9B"
                                 "31m",
                                 "a\\x9B31m"},
                      EscapeCase{"nbsp_is_no_control", "a\xC2\xA0z", "a\xC2\xA0z"}),
    testing_support::CaseName());

TEST(CliConsoleTest, TitleEscapesCannotReachTheTerminalThroughAnyLine) {
  std::ostringstream out, err;
  ConsoleSettings settings;
  settings.verbose = true;
  CliConsole console(out, err, settings);
  console.result("title \x1B]0;owned\x07");
  console.logLine("log \x1B[31m\r\n");
  console.error("bad \x1B[2J");
  // The trailing CR LF of the log line is dropped and replaced by one newline. The embedded
  // escapes are written out as text, and error goes to err alone.
  EXPECT_EQ(out.str(), "title \\x1B]0;owned\\x07\nlog \\x1B[31m\n");
  EXPECT_EQ(err.str(), "bad \\x1B[2J\n");
}

TEST(CliConsoleTest, LinesOfManyThreadsStayWhole) {
  std::ostringstream out, err;
  ConsoleSettings settings;
  settings.interactive = true;  // a bar is wiped and drawn around each line
  CliConsole console(out, err, settings);
  std::vector<std::jthread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&console, t] {
      for (int i = 0; i < 200; ++i) {
        console.result("thread " + std::to_string(t) + " line " + std::to_string(i) + " end");
        console.progress({i, 200, 0, "item", {}});
      }
    });
  }
  // Clearing the vector joins every jthread, so out is complete before it is read.
  threads.clear();
  std::istringstream lines(out.str());
  const std::regex whole("thread [0-5] line [0-9]+ end");
  int count = 0;
  // The bar is drawn on err, so out holds only result lines. Each line must match whole, and there
  // must be 6 × 200 of them.
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_TRUE(std::regex_match(line, whole)) << line;
  }
  EXPECT_EQ(count, 6 * 200);
}

TEST(CliConsoleTest, QuietKeepsErrorsAndResultsOnly) {
  std::ostringstream out, err;
  ConsoleSettings settings;
  settings.quiet = true;
  CliConsole console(out, err, settings);
  console.note("collecting");
  console.progress({1, 2, 0, "item", {}});
  console.logLine("line\r\n");
  console.error("failed");
  console.result("summary");
  EXPECT_EQ(out.str(), "summary\n");
  EXPECT_EQ(err.str(), "failed\n");
}

ProgressFigures figures(int done, int total) {
  ProgressFigures f;
  f.done = done;
  f.total = total;
  return f;
}

TEST(ProgressMeterTest, RedrawsAtMostTenTimesASecondButAlwaysAtTheEnd) {
  ProgressMeter meter;
  const auto t0 = ProgressMeter::Clock::time_point{} + 1h;
  // The first update draws. Updates at 50 ms and 99 ms fall within 100 ms of that draw and are
  // skipped, and 100 ms draws again. At 110 ms, done equals total, so it draws despite the
  // throttle.
  EXPECT_TRUE(meter.update(figures(1, 10), t0));
  EXPECT_FALSE(meter.update(figures(2, 10), t0 + 50ms));
  EXPECT_FALSE(meter.update(figures(3, 10), t0 + 99ms));
  EXPECT_TRUE(meter.update(figures(4, 10), t0 + 100ms));
  EXPECT_TRUE(meter.update(figures(10, 10), t0 + 110ms));
}

TEST(ProgressMeterTest, RateIsOfTheLastSecondsSoAStallShows) {
  ProgressMeter meter;
  const auto t0 = ProgressMeter::Clock::time_point{} + 1h;
  meter.update(figures(0, 100), t0);
  meter.update(figures(20, 100), t0 + 2s);
  // 20 items done in 2 s gives 10 items/s. The 80 left at that rate take 8 s.
  EXPECT_DOUBLE_EQ(meter.rate(), 10.0);
  ASSERT_TRUE(meter.timeLeft());
  EXPECT_EQ(*meter.timeLeft(), 8s);
  EXPECT_NE(meter.barText(10).find("[##        ] 20/100 items, 10.0 items/s, 8 s left"),
            std::string::npos)
      << meter.barText(10);

  // Nothing done for longer than the window: no rate, no time left.
  meter.update(figures(20, 100), t0 + 8s);
  // By 9 s, the last progress (at 2 s) lies outside the rate's window, so the rate drops to 0 and
  // timeLeft is empty.
  meter.update(figures(20, 100), t0 + 9s);
  EXPECT_EQ(meter.rate(), 0.0);
  EXPECT_FALSE(meter.timeLeft());
}

}  // namespace
}  // namespace tessaly
