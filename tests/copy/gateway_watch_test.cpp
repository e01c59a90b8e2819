#include "copy/gateway_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "copy/copy_run.h"
#include "copy/package_layout.h"
#include "copy_test_support.h"
#include "net/network_policy.h"
#include "shared/path_text.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;
using copy_testing::logBodies;
using copy_testing::readFile;
using copy_testing::TempFolder;
using copy_testing::titledRecord;

// ---- the watch alone ---------------------------------------------------------

// One letter per item: c refused, n name not resolved, r a row, o another
// failure without a row, l a connection the gateway took and then lost, p a
// row although a picture host refused.
ItemOutcome outcomeOf(char letter) {
  ItemOutcome outcome;
  if (letter == 'r' || letter == 'p') outcome.row = "row";
  if (letter == 'c' || letter == 'p')
    outcome.failures.push_back({FailureKind::connectionRefused, "gw.localhost:1"});
  if (letter == 'n') outcome.failures.push_back({FailureKind::nameNotResolved, "gw.localhost"});
  if (letter == 'o') outcome.failures.push_back({FailureKind::gatewayRefused, "gw.localhost"});
  if (letter == 'l') outcome.failures.push_back({FailureKind::connectionLost, "gw.localhost"});
  return outcome;
}

struct WatchCase {
  const char* label;
  std::string items;  // "K" stands for kConnectFailuresEndingRun refusals, "k" for one fewer
  bool down;
};

class GatewayWatchTest : public ::testing::TestWithParam<WatchCase> {};

TEST_P(GatewayWatchTest, DownOnlyAfterEnoughItemsInARowCouldNotConnect) {
  std::string items;
  for (const char letter : GetParam().items) {
    if (letter == 'K')
      items += std::string(kConnectFailuresEndingRun, 'c');
    else if (letter == 'k')
      items += std::string(kConnectFailuresEndingRun - 1, 'c');
    else
      items += letter;
  }
  GatewayWatch watch;
  bool down = false;
  for (const char letter : items) down = watch.record(outcomeOf(letter));
  EXPECT_EQ(down, GetParam().down) << items;
  EXPECT_EQ(watch.down(), GetParam().down);
  EXPECT_EQ(watch.host().empty(), !GetParam().down);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, GatewayWatchTest,
    ::testing::Values(WatchCase{"enough_in_a_row", "K", true}, WatchCase{"one_too_few", "k", false},
                      WatchCase{"after_rows", "rrK", true},
                      WatchCase{"a_row_between", "krk", false},
                      WatchCase{"another_failure_between", "kok", false},
                      WatchCase{"name_not_resolved_counts_too", "kn", true},
                      // A gateway that takes connections is there, however it ends them.
                      WatchCase{"lost_connection_does_not_count", "kl", false},
                      WatchCase{"lost_connection_breaks_the_row", "klk", false},
                      WatchCase{"down_stays_down", "Krrr", true},
                      WatchCase{"rows_despite_a_refusing_picture_host", "ppppp", false}),
    testing_support::CaseName());

// ---- a run against a gateway that goes away ---------------------------------

// Items up to `firstDown` are copied; from there on every query is refused
// at once, as by a gateway that stopped listening.
class DyingGatewayStep : public ItemStep {
 public:
  explicit DyingGatewayStep(int firstDown) : m_firstDown(firstDown) {}
  std::unique_ptr<ItemWorker> beginWorker(int, RunScope&) override {
    return std::make_unique<Worker>(*this);
  }
  std::atomic<int> asked{0};

 private:
  class Worker : public ItemWorker {
   public:
    explicit Worker(DyingGatewayStep& step) : m_step(step) {}
    ItemOutcome processItem(const ItemTask& task) override {
      ++m_step.asked;
      std::this_thread::sleep_for(5ms);
      ItemOutcome outcome;
      if (task.row < m_step.m_firstDown) {
        outcome.row = packageLayout(task.packageFormat)
                          .row(titledRecord(task.itemName, task.itemId), "detail.localhost")
                          .text;
      } else {
        outcome.failures.push_back(
            {FailureKind::connectionRefused, "gw.localhost:1", "Couldn't connect to server"});
      }
      return outcome;
    }

   private:
    DyingGatewayStep& m_step;
  };
  const int m_firstDown;
};

class NullFrontEnd : public CopyFrontEnd {
 public:
  void showMessage(const std::string&, const std::string&) override {}
  void showCompletion(const CompletionTotals& totals) override {
    std::lock_guard lock(m_mutex);
    m_totals = totals;
  }
  void runStateChanged(RunState) override {}
  void showProgress(const CopyProgress&) override {}
  std::optional<CompletionTotals> totals() const {
    std::lock_guard lock(m_mutex);
    return m_totals;
  }

 private:
  mutable std::mutex m_mutex;
  std::optional<CompletionTotals> m_totals;
};

struct DyingCase {
  const char* label;
  int firstDown;  // the first row the gateway refuses
  int workers;
};

class GatewayDownRunTest : public ::testing::TestWithParam<DyingCase> {};

TEST_P(GatewayDownRunTest, RunEndsEarlyAndListsEveryItemNotCopied) {
  const DyingCase& c = GetParam();
  constexpr int kRows = 40;
  TempFolder temp("gateway-down");
  ManualClock clock;
  OperationLog log(clock);
  ItemList list;
  for (int i = 1; i <= kRows; ++i)
    list.append({"item" + std::to_string(i), "", "", std::to_string(1000 + i)});
  CopyOptionValues values;
  values.savePath = temp.path() / "shop1.csv";
  MemoryCopyOptions options(values);
  NullFrontEnd frontEnd;
  auto step = std::make_shared<DyingGatewayStep>(c.firstDown);
  {
    CopyRun run(list, log, options, frontEnd, c.workers);
    ASSERT_EQ(run.start(step), StartResult::started);
    ASSERT_TRUE(run.waitUntilIdle(10s));
  }
  const std::optional<CompletionTotals> totals = frontEnd.totals();
  ASSERT_TRUE(totals.has_value());
  EXPECT_EQ(totals->unreachableHost, "gw.localhost:1");
  // Asked little past the first refusals: each worker ends its item, and a
  // copied item that ends late starts the count again.
  EXPECT_LE(step->asked.load(), c.firstDown - 1 + c.workers * (kConnectFailuresEndingRun + 1));
  EXPECT_EQ(totals->successCount, c.firstDown - 1);
  EXPECT_EQ(totals->failureCount, kRows - (c.firstDown - 1));
  EXPECT_EQ(totals->packageWritten, c.firstDown > 1);

  // The list to run again holds every item not copied, once.
  std::set<std::string> listed;
  const std::string failedList = gbkToUtf8(readFile(failureReportPaths(values.savePath).list));
  for (int i = c.firstDown; i <= kRows; ++i) {
    const std::string id = std::to_string(1000 + i);
    EXPECT_NE(failedList.find("||" + id + "||"), std::string::npos) << id;
  }
  int untried = 0;
  for (const FailedItem& item : totals->failedItems) {
    listed.insert(item.row.id);
    ASSERT_FALSE(item.failures.empty());
    if (item.failures.front().kind == FailureKind::hostDown) ++untried;
  }
  EXPECT_EQ(listed.size(), static_cast<std::size_t>(kRows - (c.firstDown - 1)));
  EXPECT_EQ(untried, kRows - step->asked.load());

  // One line says so, naming the gateway, the reason and the list.
  int said = 0;
  for (const std::string& line : logBodies(log, clock.now())) {
    if (line.find("个宝贝连不上接口服务器，已提前结束复制：无法连接服务器：gw.localhost:1。") ==
        std::string::npos)
      continue;
    ++said;
    EXPECT_NE(line.find("未复制的 " + std::to_string(untried) + " 个宝贝"), std::string::npos)
        << line;
    EXPECT_TRUE(line.ends_with(gbkToUtf8(gbkFromPath(failureReportPaths(values.savePath).list))))
        << line;
  }
  EXPECT_EQ(said, 1);
}

INSTANTIATE_TEST_SUITE_P(Runs, GatewayDownRunTest,
                         ::testing::Values(DyingCase{"down_from_the_start", 1, 5},
                                           DyingCase{"down_after_some_items", 6, 5},
                                           DyingCase{"one_worker", 4, 1}),
                         testing_support::CaseName());

}  // namespace
}  // namespace tessaly
