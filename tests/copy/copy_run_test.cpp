/*
 * Drives CopyRun end to end with scripted item steps, a recording front end and a manual clock.
 * Each test starts a run over an ItemList, waits until it is idle or stops it, then compares the
 * package file, the operation log lines, the failure report, the journal and what the front end
 * was told. A step returns a row built by packageLayout for a copied item, or nullopt for a failed
 * one, and packageRows parses the written file back into rows. Separate groups cover the settings
 * a run keeps from its start, start refusals, stop and pause, and resuming from the journal.
 */
#include "copy/copy_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "copy/failure_report.h"
#include "copy/item_pipeline.h"
#include "copy/item_record.h"
#include "copy/package_file.h"
#include "copy/package_layout.h"
#include "copy/package_paths.h"
#include "copy/run_journal.h"
#include "copy/run_scope_marker.h"
#include "copy/save_path.h"
#include "copy_test_support.h"
#include "net/net_result.h"
#include "support/case_name.h"
#include "support/logged_lines.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;
using copy_testing::logBodies;
using copy_testing::readFile;
using copy_testing::TempFolder;
using copy_testing::titledRecord;

// Records every request of the run, as a window would receive them.
class RecordingFrontEnd : public CopyFrontEnd {
 public:
  // Stores each message as (text, title), both converted from GBK, so tests read the text as
  // .first and the title as .second.
  void showMessage(const std::string& title, const std::string& text) override {
    std::lock_guard lock(m_mutex);
    messages.emplace_back(gbkToUtf8(text), gbkToUtf8(title));
  }
  void showCompletion(const CompletionTotals& totals) override {
    std::lock_guard lock(m_mutex);
    completions.push_back(totals);
  }
  void runStateChanged(RunState state) override {
    std::lock_guard lock(m_mutex);
    states.push_back(state);
  }
  void showProgress(const CopyProgress& progress) override {
    std::lock_guard lock(m_mutex);
    lastProgress = progress;
  }

  // Copies one recorded field under the mutex through a pointer to member, e.g.
  // read(&RecordingFrontEnd::states). The test thread can then inspect what the run's threads
  // wrote without racing them.
  template <typename T>
  T read(T RecordingFrontEnd::*field) const {
    std::lock_guard lock(m_mutex);
    return this->*field;
  }

  std::vector<std::pair<std::string, std::string>> messages;
  std::vector<CompletionTotals> completions;
  std::vector<RunState> states;
  CopyProgress lastProgress;

 private:
  // Mutable so that the const read can lock it.
  mutable std::mutex m_mutex;
};

// An item step run by a function; counts workers begun and ended.
class ScriptedStep : public ItemStep {
 public:
  using Process = std::function<std::optional<std::string>(const ItemTask&, RunScope&)>;
  explicit ScriptedStep(Process process) : m_process(std::move(process)) {}

  // The worker index is ignored. Each call counts toward begun, and each worker's destructor
  // counts toward ended, so tests can check that every worker begun was also torn down.
  std::unique_ptr<ItemWorker> beginWorker(int, RunScope& scope) override {
    ++begun;
    return std::make_unique<Worker>(*this, scope);
  }

  std::atomic<int> begun{0};
  std::atomic<int> ended{0};

 private:
  class Worker : public ItemWorker {
   public:
    Worker(ScriptedStep& step, RunScope& scope) : m_step(step), m_scope(scope) {}
    ~Worker() override { ++m_step.ended; }
    // Passes the script's optional row on as the outcome: a row means the item was copied, nullopt
    // means it failed.
    ItemOutcome processItem(const ItemTask& task) override {
      return {m_step.m_process(task, m_scope)};
    }

   private:
    ScriptedStep& m_step;
    RunScope& m_scope;
  };

  Process m_process;
};

// The package row of an item with only a title and an id, in marker form,
// and as the file holds it.
std::string markerRow(const std::string& id, const std::string& name, PackageFormat format) {
  // The row as an item step hands it to the run, with markers still in it, built from a record
  // that holds only the name and the id.
  return packageLayout(format).row(titledRecord(name, id), "detail.localhost").text;
}

std::string rowFor(const ItemTask& task) {
  return markerRow(task.itemId, task.itemName, task.packageFormat);
}

// replaceMarkers turns the marker form into the bytes written to disk, so this row can be compared
// with what readFile returns.
std::string fileRowFor(const std::string& id, const std::string& name, PackageFormat format) {
  return replaceMarkers(markerRow(id, name, format));
}

// The rows of a package file after its header, as a set.
std::multiset<std::string> packageRows(const std::string& file, PackageFormat format) {
  const std::string& header = packageLayout(format).header;
  EXPECT_TRUE(file.starts_with(header));
  std::multiset<std::string> rows;
  // Each row ends in CRLF, and start jumps past those two bytes to the next row. Rows keep their
  // CRLF, and any text after the last CRLF is dropped. For example, a header followed by
  // "a\r\nb\r\n" gives {"a\r\n", "b\r\n"}.
  for (std::size_t start = header.size(), end; start < file.size(); start = end + 2) {
    end = file.find("\r\n", start);
    if (end == std::string::npos) break;
    rows.insert(file.substr(start, end + 2 - start));
  }
  return rows;
}

struct Fixture {
  // Row i is named "item" + i with id 1000 + i, e.g. item3 with id 1003. The package goes to
  // shop1.csv in a fresh temporary folder, and the log is stamped by the manual clock.
  explicit Fixture(const std::string& name, int rows = 0) : temp(name), log(clock) {
    values.savePath = temp.path() / "shop1.csv";
    options.set(values);
    for (int i = 1; i <= rows; ++i) {
      list.append({"item" + std::to_string(i), "", "", std::to_string(1000 + i)});
    }
  }
  // The bodies of all log lines up to the manual clock's current time.
  std::vector<std::string> lines() const { return logBodies(log, clock.now()); }
  std::size_t count(const std::string& part) const {
    const auto all = lines();
    return static_cast<std::size_t>(std::count_if(
        all.begin(), all.end(),
        [&](const std::string& line) { return line.find(part) != std::string::npos; }));
  }
  // Unlike count, which matches text anywhere in a line, this matches only at the end of a line.
  std::size_t countEnding(const std::string& end) const {
    const auto all = lines();
    return static_cast<std::size_t>(std::count_if(
        all.begin(), all.end(), [&](const std::string& line) { return line.ends_with(end); }));
  }

  TempFolder temp;
  ManualClock clock;
  OperationLog log;
  ItemList list;
  CopyOptionValues values;
  MemoryCopyOptions options;
  RecordingFrontEnd frontEnd;
};

// ---- whole runs ------------------------------------------------------------

struct RunCase {
  std::string label;
  int rows;
  std::set<int> failingRows;
  PackageFormat format;
  // Cases that leave this out use the run's default worker count.
  int workers = CopyRun::kWorkerCount;
};

class CopyRunOutcomeTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(CopyRunOutcomeTest, EveryRowOnceAndPackageWrittenOnceAtTheEnd) {
  const RunCase& c = GetParam();
  Fixture f("run-outcome", c.rows);
  f.values.packageFormat = c.format;
  f.options.set(f.values);
  std::mutex seenMutex;
  std::multiset<int> seenRows;
  // For example, twelve rows with failing rows {2, 5, 11} give 9 successes.
  const int success = c.rows - static_cast<int>(c.failingRows.size());
  auto step = std::make_shared<ScriptedStep>([&](const ItemTask& task, RunScope&) {
    {
      std::lock_guard lock(seenMutex);
      seenRows.insert(task.row);
    }
    EXPECT_EQ(task.itemId, std::to_string(1000 + task.row));
    EXPECT_EQ(task.totalRows, c.rows);
    EXPECT_EQ(task.packageFormat, c.format);
    // Rows listed as failing return nullopt. Every other row returns its marker-form row.
    return c.failingRows.contains(task.row) ? std::nullopt
                                            : std::optional<std::string>(rowFor(task));
  });
  {
    // The run lives only in this block. Its workers are therefore destroyed before begun and ended
    // are compared below.
    CopyRun run(f.list, f.log, f.options, f.frontEnd, c.workers);
    ASSERT_EQ(run.start(step), StartResult::started);
    ASSERT_TRUE(run.waitUntilIdle(10s));
    EXPECT_FALSE(run.running());
    const CompletionTotals totals = run.lastTotals();
    EXPECT_EQ(totals.totalRows, c.rows);
    EXPECT_EQ(totals.successCount, success);
    EXPECT_EQ(totals.failureCount, c.rows - success);
    EXPECT_EQ(totals.packageWritten, success > 0);
  }
  // Exactly the requested number of workers is begun even when there are fewer rows than workers,
  // as in the two-row case, and every one of them ends.
  EXPECT_EQ(step->begun.load(), c.workers);
  EXPECT_EQ(step->ended.load(), c.workers);

  std::multiset<int> expectedRows;
  std::multiset<std::string> expectedFileRows;
  for (int row = 1; row <= c.rows; ++row) {
    expectedRows.insert(row);
    if (!c.failingRows.contains(row)) {
      expectedFileRows.insert(
          fileRowFor(std::to_string(1000 + row), "item" + std::to_string(row), c.format));
    }
  }
  EXPECT_EQ(seenRows, expectedRows);
  if (success > 0) {
    EXPECT_EQ(packageRows(readFile(f.values.savePath), c.format), expectedFileRows);
  } else {
    // When every item failed, no package file exists at all, not even one holding only the header.
    EXPECT_FALSE(std::filesystem::exists(f.values.savePath)) << "a package of only the header";
  }

  // Each row logs one start line and one finish line, both carrying "row/total", e.g. "第：3/12 ".
  const std::string total = "/" + std::to_string(c.rows);
  for (int row = 1; row <= c.rows; ++row) {
    const std::string rowText = "第：" + std::to_string(row) + total + " ";
    EXPECT_EQ(f.count("  开始下载 " + rowText + "个宝贝:item" + std::to_string(row) + ""), 1u);
    EXPECT_EQ(f.countEnding(rowText + "个宝贝 下载完成！"), 1u) << row;
  }
  EXPECT_EQ(f.count("个宝贝 下载完成！成功： " + std::to_string(success) + " 失败：" +
                    std::to_string(c.rows - success) + " 正在写文件..."),
            1u);
  const auto lines = f.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), success > 0 ? " 文件写成功！"
                                      : " 文件写失败！" + f.values.savePath.string() +
                                            " 没有读到任何宝贝，未生成数据包");
  // Two lines per row, plus the summary line and the file line, e.g. 26 lines for twelve rows.
  EXPECT_EQ(lines.size(), 2u * static_cast<std::size_t>(c.rows) + 2u);

  const auto completions = f.frontEnd.read(&RecordingFrontEnd::completions);
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].successCount, success);
  // What a window marks: the rows of the run, and each failed one with why.
  EXPECT_EQ(completions[0].copiedRows, f.list.rows());
  std::set<std::string> failedIds;
  for (const FailedItem& failed : completions[0].failedItems) {
    failedIds.insert(failed.row.id);
    // A row returned as nullopt fails with exactly one Failure of kind other, carrying the "not
    // read" text.
    const std::vector<Failure> unread{{FailureKind::other, {}, utf8ToGbk("未读到宝贝")}};
    EXPECT_EQ(failed.failures, unread);
  }
  std::set<std::string> expectedFailedIds;
  for (const int row : c.failingRows) expectedFailedIds.insert(std::to_string(1000 + row));
  EXPECT_EQ(failedIds, expectedFailedIds);
  EXPECT_EQ(completions[0].failedItems.size(), c.failingRows.size());

  // The failure report: exactly the failed rows, again as a list file, and
  // one line naming each.
  const FailureReportPaths report = failureReportPaths(f.values.savePath);
  EXPECT_EQ(std::filesystem::exists(report.list), !c.failingRows.empty());
  EXPECT_EQ(std::filesystem::exists(report.log), !c.failingRows.empty());
  if (!c.failingRows.empty()) {
    EXPECT_EQ(completions[0].failedListPath, report.list);
    EXPECT_EQ(completions[0].failedLogPath, report.log);
    std::multiset<std::string> expectedList;
    std::multiset<std::string> expectedLog;
    for (const int row : c.failingRows) {
      const std::string id = std::to_string(1000 + row);
      const std::string name = "item" + std::to_string(row);
      // The list file repeats each failed row as name||id||||, and the log file gives id, name and
      // the Chinese failure text separated by tabs.
      expectedList.insert(name + "||" + id + "||||");
      expectedLog.insert(id + "\t" + name + "\t" + "出错。请查看详情（详情：未读到宝贝）");
    }
    const auto textLines = [](const std::string& text) {
      std::multiset<std::string> found;
      for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
           start = end + 2) {
        found.insert(gbkToUtf8(text.substr(start, end - start)));
      }
      return found;
    };
    EXPECT_EQ(textLines(readFile(report.list)), expectedList);
    EXPECT_EQ(textLines(readFile(report.log)), expectedLog);
    // The front end is given the same failures the log holds.
    std::multiset<std::string> given;
    for (const FailedItem& item : completions[0].failedItems) {
      for (const Failure& failure : item.failures) {
        given.insert(
            gbkToUtf8(item.row.id + "\t" + item.title + "\t" + chineseFailureText(failure)));
      }
    }
    EXPECT_EQ(given, expectedLog);
  } else {
    EXPECT_TRUE(completions[0].failedListPath.empty());
    EXPECT_TRUE(completions[0].failedItems.empty());
  }
  // The front end hears only two states: running when the run starts and idle when it ends.
  EXPECT_EQ(f.frontEnd.read(&RecordingFrontEnd::states),
            (std::vector<RunState>{RunState::running, RunState::idle}));
  // The final progress reports every row done, with the failed rows counted separately.
  EXPECT_EQ(f.frontEnd.read(&RecordingFrontEnd::lastProgress),
            (CopyProgress{c.rows, c.rows, c.rows - success}));
  // The picture folder, named after the save file without its extension, is made even when no
  // package is written.
  EXPECT_TRUE(std::filesystem::is_directory(f.temp.path() / "shop1"));
}

// one_worker and sixteen_workers override the worker count. nothing_read_writes_no_package fails
// every row, so the package must not be written.
INSTANTIATE_TEST_SUITE_P(
    Lists, CopyRunOutcomeTest,
    ::testing::Values(
        RunCase{"one_row", 1, {}, PackageFormat::assistant5},
        RunCase{"two_rows_three_idle_workers", 2, {}, PackageFormat::assistant5},
        RunCase{"twelve_rows_mixed", 12, {2, 5, 11}, PackageFormat::assistant5},
        RunCase{"twelve_rows_format4", 12, {1}, PackageFormat::assistant4},
        RunCase{"nothing_read_writes_no_package", 6, {1, 2, 3, 4, 5, 6}, PackageFormat::assistant4},
        RunCase{"one_worker", 7, {3}, PackageFormat::assistant5, 1},
        RunCase{"sixteen_workers", 40, {9, 33}, PackageFormat::assistant5, 16}),
    testing_support::CaseName());

// ---- the package format is the run's -----------------------------------------

// Every query answers an item paid for by the seller, with one main and one
// sale-property picture.
std::string sellerPaysItem(const std::string& address) {
  // 8 is the length of "num_iid=". The id runs to the next '&', or to the end when there is none,
  // so "…num_iid=1003&x" gives "1003".
  const std::size_t at = address.find("num_iid=") + 8;
  const std::string id = address.substr(at, address.find('&', at) - at);
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><item_get_response><item><title>Cup " + id +
         "</title><freight_payer>seller</freight_payer>"
         "<item_imgs><item_img><url>http://img.localhost/m.jpg</url></item_img></item_imgs>"
         "<prop_imgs><prop_img><url>http://img.localhost/p.jpg</url>"
         "<properties>20:30</properties></prop_img></prop_imgs></item></item_get_response>";
}

// Drops the row's trailing CRLF, then splits on every comma with no handling of quotes, so the
// fields checked with it must hold no comma.
std::vector<std::string> splitFields(const std::string& row) {
  std::vector<std::string> fields(1);
  for (char c : row.substr(0, row.size() - 2)) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

struct FormatSwitchCase {
  std::string label;
  PackageFormat runFormat;
  PackageFormat savedMidRun;
  std::size_t fieldCount;
  // Position of the picture field among the split fields.
  std::size_t pictureField;  // 0-based
  std::string freightCode;   // of "seller"
  std::string pictureCodes;  // the picture field, names left out
};

class CopyRunFormatTest : public ::testing::TestWithParam<FormatSwitchCase> {};

// The other format is saved in the settings while the first item is being
// queried; every row, its freight code and its pictures keep the format the
// run started with.
TEST_P(CopyRunFormatTest, FormatSavedDuringRunChangesNothingInItsPackage) {
  const FormatSwitchCase& c = GetParam();
  constexpr int kRows = 8;
  Fixture f("format-switch", kRows);
  f.values.packageFormat = c.runFormat;
  f.options.set(f.values);

  // Whichever worker fetches first saves the other format, and only once. The remaining fetches
  // then run with the saved setting already changed.
  std::once_flag saved;
  PipelineNetwork network;
  network.fetch = [&](const std::string& address, std::stop_token) {
    std::call_once(saved, [&] {
      CopyOptionValues changed = f.options.values();
      changed.packageFormat = c.savedMidRun;
      f.options.set(changed);
    });
    return NetAnswer{sellerPaysItem(address)};
  };
  network.download = [](std::string_view, std::stop_token) {
    return NetAnswer{copy_testing::kJpg};
  };
  // The pipeline is given one credential set and two localhost hosts, so every query goes to the
  // scripted fetch and download above.
  auto pipeline = std::make_shared<ItemPipeline>(
      CredentialList(std::vector<CredentialSet>{{"key", "secret"}}),
      PipelineHosts{"gw.localhost", "detail.localhost"}, f.options, f.clock, network);
  {
    CopyRun run(f.list, f.log, f.options, f.frontEnd);
    ASSERT_EQ(run.start(pipeline), StartResult::started);
    ASSERT_TRUE(run.waitUntilIdle(10s));
    ASSERT_EQ(run.lastTotals().successCount, kRows);
  }
  // The settings really hold the new format, so the package below shows that the run used the
  // format it started with.
  ASSERT_EQ(f.options.packageFormat(), c.savedMidRun);

  const std::multiset<std::string> rows = packageRows(readFile(f.values.savePath), c.runFormat);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
  // Replaces each 32-hex-digit picture name with N, leaving only the codes around the names to
  // compare.
  const std::regex pictureName("[0-9A-Fa-f]{32}");
  for (const std::string& row : rows) {
    const std::vector<std::string> fields = splitFields(row);
    ASSERT_EQ(fields.size(), c.fieldCount) << row;
    // Field 11 holds the freight code in both formats.
    EXPECT_EQ(fields[11], c.freightCode) << row;
    EXPECT_EQ(std::regex_replace(fields[c.pictureField], pictureName, "N"), c.pictureCodes) << row;
  }
}

// The assistant5 run writes 44 fields with pictures in field 28 and freight code "1". The
// assistant4 run writes 46 fields with pictures in field 35 and code "2". Their picture codes also
// differ in the number after each name.
INSTANTIATE_TEST_SUITE_P(
    Formats, CopyRunFormatTest,
    ::testing::Values(FormatSwitchCase{"format5_run_format4_saved", PackageFormat::assistant5,
                                       PackageFormat::assistant4, 44, 28, "1",
                                       "\"N:1:0:|;N:2:0:20:30|;\""},
                      FormatSwitchCase{"format4_run_format5_saved", PackageFormat::assistant4,
                                       PackageFormat::assistant5, 46, 35, "2",
                                       "\"N:0:0:|;N:1:0:20:30|;\""}),
    testing_support::CaseName());

// What the list or the save path does while the first item is read.
struct ChangeCase {
  std::string label;
  bool deleteRows;
  bool moveSavePath;
};

class CopyRunChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(CopyRunChangeTest, RunKeepsTheRowsAndSavePathItStartedWith) {
  const ChangeCase& c = GetParam();
  Fixture f("run-change", 8);
  const std::filesystem::path startPath = f.values.savePath;
  std::mutex seenMutex;
  std::set<std::string> seenIds;
  std::set<std::filesystem::path> folders;
  std::atomic<bool> changed{false};
  auto step = std::make_shared<ScriptedStep>([&](const ItemTask& task, RunScope&) {
    // exchange lets only the first item to arrive make the change, even when several workers
    // arrive at once.
    if (!changed.exchange(true)) {
      if (c.deleteRows) {
        while (f.list.size() > 1) f.list.removeAt(f.list.size() - 1);
      }
      if (c.moveSavePath) {
        CopyOptionValues moved = f.values;
        moved.savePath = f.temp.path() / "elsewhere" / "shop2.csv";
        f.options.set(moved);
      }
    }
    std::lock_guard lock(seenMutex);
    seenIds.insert(task.itemId);
    folders.insert(task.packageFolder);
    return std::optional<std::string>(rowFor(task));
  });
  CopyRun run(f.list, f.log, f.options, f.frontEnd);
  ASSERT_EQ(run.start(step), StartResult::started);
  ASSERT_TRUE(run.waitUntilIdle(10s));
  std::set<std::string> expectedIds;
  for (int i = 1; i <= 8; ++i) expectedIds.insert(std::to_string(1000 + i));
  EXPECT_EQ(seenIds, expectedIds);
  // Every item is given the folder shop1, even after the save path was moved to shop2.
  EXPECT_EQ(folders, std::set<std::filesystem::path>{f.temp.path() / "shop1"});
  EXPECT_EQ(run.lastTotals().successCount, 8);
  // Totals name the starting path, and that file holds all eight rows.
  EXPECT_EQ(run.lastTotals().packagePath, startPath);
  EXPECT_EQ(packageRows(readFile(startPath), PackageFormat::assistant5).size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(Changes, CopyRunChangeTest,
                         ::testing::Values(ChangeCase{"rows_deleted", true, false},
                                           ChangeCase{"save_path_moved", false, true},
                                           ChangeCase{"both", true, true}),
                         testing_support::CaseName());

TEST(CopyRunStartTest, EmptyListDoesNothing) {
  Fixture f("empty-list");
  CopyRun run(f.list, f.log, f.options, f.frontEnd);
  auto step =
      std::make_shared<ScriptedStep>([](const ItemTask&, RunScope&) { return std::nullopt; });
  // With no rows, the run refuses before beginning any worker, showing a message or changing
  // state.
  EXPECT_EQ(run.start(step), StartResult::emptyList);
  EXPECT_EQ(step->begun.load(), 0);
  EXPECT_TRUE(f.frontEnd.read(&RecordingFrontEnd::messages).empty());
  EXPECT_TRUE(f.frontEnd.read(&RecordingFrontEnd::states).empty());
}

// Rows given to start are copied instead of the list's, and only they.
TEST(CopyRunStartTest, GivenRowsAreCopiedInsteadOfTheList) {
  Fixture f("given-rows", 5);
  // row takes a zero-based index: row(3) is item4 with id 1004 and row(1) is item2 with id 1002.
  const std::vector<ItemListRow> chosen = {*f.list.row(3), *f.list.row(1)};
  std::mutex seenMutex;
  std::vector<std::string> seenIds;
  auto step = std::make_shared<ScriptedStep>([&](const ItemTask& task, RunScope&) {
    EXPECT_EQ(task.totalRows, 2);
    std::lock_guard lock(seenMutex);
    seenIds.push_back(task.itemId);
    return std::optional<std::string>(rowFor(task));
  });
  {
    CopyRun run(f.list, f.log, f.options, f.frontEnd);
    ASSERT_EQ(run.start(step, chosen), StartResult::started);
    ASSERT_TRUE(run.waitUntilIdle(10s));
    // copiedRows holds the given rows in the order they were given.
    EXPECT_EQ(run.lastTotals().copiedRows, chosen);
    EXPECT_EQ(run.lastTotals().totalRows, 2);
  }
  std::sort(seenIds.begin(), seenIds.end());
  EXPECT_EQ(seenIds, (std::vector<std::string>{"1002", "1004"}));
  EXPECT_EQ(packageRows(readFile(f.values.savePath), f.values.packageFormat),
            (std::multiset<std::string>{fileRowFor("1002", "item2", f.values.packageFormat),
                                        fileRowFor("1004", "item4", f.values.packageFormat)}));
  EXPECT_EQ(f.list.size(), 5u) << "the list is left as it was";

  CopyRun again(f.list, f.log, f.options, f.frontEnd);
  // An empty vector counts as given rows and is refused as an empty list, rather than falling back
  // to the list.
  EXPECT_EQ(again.start(step, std::vector<ItemListRow>{}), StartResult::emptyList);
}

TEST(CopyRunStartTest, ItemRepeatedInTheListIsCopiedOnceAndTheRepeatsAreCounted) {
  Fixture f("repeats", 3);
  // Six rows, three of them repeats of earlier ids. totalRows counts the three distinct items, and
  // repeatsSkipped counts the other three.
  f.list.append({"again1", "", "", "1001"});
  f.list.append({"again3", "", "", "1003"});
  f.list.append({"again1", "", "", "1001"});
  std::mutex seenMutex;
  std::multiset<std::string> seenIds;
  auto step = std::make_shared<ScriptedStep>([&](const ItemTask& task, RunScope&) {
    EXPECT_EQ(task.totalRows, 3);
    std::lock_guard lock(seenMutex);
    seenIds.insert(task.itemId);
    return std::optional<std::string>(rowFor(task));
  });
  {
    CopyRun run(f.list, f.log, f.options, f.frontEnd);
    ASSERT_EQ(run.start(step), StartResult::started);
    ASSERT_TRUE(run.waitUntilIdle(10s));
    const CompletionTotals totals = run.lastTotals();
    EXPECT_EQ(totals.totalRows, 3);
    EXPECT_EQ(totals.successCount, 3);
    EXPECT_EQ(totals.repeatsSkipped, 3);
  }
  EXPECT_EQ(seenIds, (std::multiset<std::string>{"1001", "1002", "1003"}));
  EXPECT_EQ(packageRows(readFile(f.values.savePath), f.values.packageFormat).size(), 3u);
  EXPECT_EQ(f.count("列表中有 3 个重复的宝贝，每个只复制一次，已跳过重复的行"), 1u);
}

// ---- the run reads its own package back --------------------------------------

struct SelfCheckCase {
  // The label names the generated test.
  std::string label;
  // Spoils the record of item 1002; the others stay sound.
  std::function<void(ItemRecord&, const std::filesystem::path& pictureFolder)> spoil;
  // Then, where the row writer would refuse the spoiled value, its sound
  // stand-in (first) is replaced in the written row (by second), as a fault
  // of the writer would leave it.
  std::pair<std::string, std::string> rowEdit;
  std::string reason;  // UTF-8 start of the failure of item 1002
  bool rowKept;        // whether its row is in the package all the same
};

class CopyRunSelfCheckTest : public ::testing::TestWithParam<SelfCheckCase> {};

TEST_P(CopyRunSelfCheckTest, ProblemTheCheckWouldFindFailsItsItem) {
  const SelfCheckCase& c = GetParam();
  Fixture f("self-check", 3);
  const std::filesystem::path pictures = packageFolder(f.values.savePath);
  auto step = std::make_shared<ScriptedStep>([&](const ItemTask& task, RunScope&) {
    // Items other than 1002 get a sound row written straight from their record.
    ItemRecord record = titledRecord(task.itemName, task.itemId);
    if (task.itemId != "1002")
      return std::optional(packageLayout(task.packageFormat).row(record, "d").text);
    c.spoil(record, pictures);
    std::string row = packageLayout(task.packageFormat).row(record, "d").text;
    // An empty from means no edit. Otherwise the first occurrence of the sound value in the row
    // becomes the spoiled text.
    if (const auto& [from, to] = c.rowEdit; !from.empty())
      row.replace(row.find(from), from.size(), to);
    return std::optional(row);
  });
  {
    CopyRun run(f.list, f.log, f.options, f.frontEnd);
    ASSERT_EQ(run.start(step), StartResult::started);
    ASSERT_TRUE(run.waitUntilIdle(10s));
  }
  const auto completions = f.frontEnd.read(&RecordingFrontEnd::completions);
  ASSERT_EQ(completions.size(), 1u);
  const CompletionTotals& totals = completions[0];
  EXPECT_EQ(totals.successCount, 2);
  EXPECT_EQ(totals.failureCount, 1);
  ASSERT_EQ(totals.failedItems.size(), 1u);
  EXPECT_EQ(totals.failedItems[0].row.id, "1002");
  ASSERT_FALSE(totals.failedItems[0].failures.empty());
  const Failure& failure = totals.failedItems[0].failures[0];
  EXPECT_EQ(failure.kind, FailureKind::packageProblem);
  const std::string reason = gbkToUtf8(failure.detail);
  EXPECT_TRUE(reason.starts_with(c.reason)) << reason;
  EXPECT_NE(readFile(failureReportPaths(f.values.savePath).log).find(utf8ToGbk(c.reason)),
            std::string::npos);
  const std::string package = readFile(f.values.savePath);
  // Whether item 1002's row was kept shows in the file holding its name "item2" and in the row
  // count.
  EXPECT_EQ(package.find("item2") != std::string::npos, c.rowKept);
  EXPECT_EQ(packageRows(package, f.values.packageFormat).size(), c.rowKept ? 3u : 2u);
}

// Faults in the row text, namely a comma, a line break or a non-GBK byte, drop the row. Faults
// found only by reading files back fail the item but keep its row.
INSTANTIATE_TEST_SUITE_P(
    Problems, CopyRunSelfCheckTest,
    ::testing::Values(
        SelfCheckCase{"comma_in_a_plain_column_is_left_out",
                      [](ItemRecord& r, const std::filesystem::path&) { r.cid = "31415"; },
                      {"31415", "1,2"},
                      "wrong column count: 45 columns",
                      false},
        SelfCheckCase{"line_break_in_a_plain_column_is_left_out",
                      [](ItemRecord& r, const std::filesystem::path&) { r.num = "27182"; },
                      {"27182", "1\r\n2"},
                      "wrong column count",
                      false},
        SelfCheckCase{"byte_that_is_no_gbk_is_left_out",
                      [](ItemRecord& r, const std::filesystem::path&) { r.outer_id = "OUTER9"; },
                      {"OUTER9", "\x80"},
                      "not GBK text",
                      false},
        SelfCheckCase{"description_naming_a_missing_file_keeps_its_row",
                      [](ItemRecord& r, const std::filesystem::path& pictures) {
                        // The description names pictures/t/x.jpg as a local address, a file the
                        // test never creates.
                        r.desc =
                            "<img src=\"\"" + localFileAddress(pictures / "t" / "x.jpg") + "\"\">";
                      },
                      {},
                      "the description names a local file that does not exist",
                      true},
        SelfCheckCase{"missing_picture_found_when_read_back",
                      [](ItemRecord& r, const std::filesystem::path&) {
                        // A picture code whose 32-hex-digit name has no file written for it.
                        r.picture = "0123456789abcdef0123456789abcdef:1:0:|;";
                      },
                      {},
                      "picture missing",
                      true},
        SelfCheckCase{"web_page_under_a_picture_name_found_when_read_back",
                      [](ItemRecord& r, const std::filesystem::path& pictures) {
                        // A file does exist under the picture name, but it holds HTML rather than
                        // a picture.
                        std::ofstream(pictures / "p1.tbi") << "<html>not found</html>";
                        r.picture = "p1:1:0:|;";
                      },
                      {},
                      "picture file is not a known picture type",
                      true}),
    testing_support::CaseName());

TEST(CopyRunStartTest, EmptySavePathShowsMessageAndDoesNotStart) {
  Fixture f("empty-path", 3);
  // A cleared save path must be refused before anything is logged or any worker begun.
  f.values.savePath.clear();
  f.options.set(f.values);
  CopyRun run(f.list, f.log, f.options, f.frontEnd);
  auto step =
      std::make_shared<ScriptedStep>([](const ItemTask&, RunScope&) { return std::nullopt; });
  EXPECT_EQ(run.start(step), StartResult::noSavePath);
  EXPECT_EQ(
      f.frontEnd.read(&RecordingFrontEnd::messages),
      (std::vector<std::pair<std::string, std::string>>{{"请检查保存的文件名是否正确！", "提示"}}));
  EXPECT_EQ(step->begun.load(), 0);
  EXPECT_TRUE(f.log.lines().empty());
}

// Temporary files a killed run left beside the package and among its
// pictures go when the next run starts; anything else stays.
TEST(CopyRunStartTest, LeftOverTemporaryFilesAreRemoved) {
  namespace fs = std::filesystem;
  Fixture f("left-over", 1);
  const fs::path pictures = f.temp.path() / "shop1";
  fs::create_directories(pictures / "Red cup");
  const auto now = fs::file_time_type::clock::now();
  // Leftovers carry a ".tessaly-" suffix with 16 hex digits. Only those dated an hour back are
  // removed: the one dated an hour ahead stays, and so does notes.txt.
  const struct {
    fs::path path;
    fs::file_time_type written;
    bool removed;
  } files[] = {
      {f.temp.path() / "shop1.csv.tessaly-0123456789abcdef", now - 1h, true},
      {pictures / "a.tbi.tessaly-0123456789abcdef", now - 1h, true},
      {pictures / "Red cup" / "d.gif.tessaly-0123456789abcdef", now - 1h, true},
      {f.temp.path() / "shop1.csv.tessaly-fedcba9876543210", now + 1h, false},
      {f.temp.path() / "notes.txt", now - 1h, false},
  };
  for (const auto& file : files) {
    std::ofstream(file.path) << "x";
    // The write times are set explicitly so that each file's age, not the moment the test wrote
    // it, decides its fate.
    fs::last_write_time(file.path, file.written);
  }
  CopyRun run(f.list, f.log, f.options, f.frontEnd);
  ASSERT_EQ(run.start(std::make_shared<ScriptedStep>(
                [](const ItemTask& task, RunScope&) { return rowFor(task); })),
            StartResult::started);
  ASSERT_TRUE(run.waitUntilIdle(10s));
  for (const auto& file : files) EXPECT_EQ(fs::exists(file.path), !file.removed) << file.path;
  EXPECT_TRUE(fs::exists(f.values.savePath));
}

// Another live run in the save folder (here "shop1.part2.csv", whose
// pictures share the folder "shop1") may be writing any temporary file
// there: the clean-up leaves them all. Its own package path it refuses to
// share, before anything is sent, naming the run that holds it.
TEST(CopyRunStartTest, ALiveRunsFilesAndPackageAreLeftAlone) {
  namespace fs = std::filesystem;
  Fixture f("live-run", 1);
  const fs::path pending = f.temp.path() / "shop1" / "a.tbi.tessaly-0123456789abcdef";
  fs::create_directories(pending.parent_path());
  std::ofstream(pending) << "x";
  fs::last_write_time(pending, fs::file_time_type::clock::now() - 1h);
  bool held = false;
  std::string holder;
  // Claims the neighbouring package's marker as a live run would. Its temporary file in the shared
  // picture folder must survive this run's clean-up.
  const auto neighbour = RunMarker::claim(f.temp.path() / "shop1.part2.csv", held, holder);
  ASSERT_TRUE(neighbour);
  {
    CopyRun run(f.list, f.log, f.options, f.frontEnd);
    ASSERT_EQ(run.start(std::make_shared<ScriptedStep>(
                  [](const ItemTask& task, RunScope&) { return rowFor(task); })),
              StartResult::started);
    ASSERT_TRUE(run.waitUntilIdle(10s));
  }
  EXPECT_TRUE(fs::exists(pending));
  EXPECT_TRUE(fs::exists(f.values.savePath));

  // This claim takes our own save path, so a second run on that path must be refused with
  // packageInUse.
  const auto first = RunMarker::claim(f.values.savePath, held, holder);
  ASSERT_TRUE(first);
  CopyRun second(f.list, f.log, f.options, f.frontEnd);
  auto step =
      std::make_shared<ScriptedStep>([](const ItemTask&, RunScope&) { return std::nullopt; });
  EXPECT_EQ(second.start(step), StartResult::packageInUse);
  EXPECT_EQ(step->begun.load(), 0);
  const auto messages = f.frontEnd.read(&RecordingFrontEnd::messages);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages.front().first.starts_with("这个数据包正由另一次复制写入（pid "))
      << messages.front().first;
  EXPECT_NE(messages.front().first.find(", started "), std::string::npos);
  // Once the marker is released, the same path starts normally. stop ends the run so that it does
  // not outlive the test.
  first->release();
  EXPECT_EQ(second.start(step), StartResult::started);
  second.stop();
}

TEST(CopyRunWriteTest, FailedWriteIsReportedWithPathAndTotalsStillShown) {
  Fixture f("write-fails", 2);
  // A folder where the package file should go: the rename cannot replace it.
  std::filesystem::create_directories(f.values.savePath);
  CopyRun run(f.list, f.log, f.options, f.frontEnd);
  ASSERT_EQ(run.start(std::make_shared<ScriptedStep>(
                [](const ItemTask& task, RunScope&) { return std::optional(rowFor(task)); })),
            StartResult::started);
  ASSERT_TRUE(run.waitUntilIdle(10s));
  const auto completions = f.frontEnd.read(&RecordingFrontEnd::completions);
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0].packageWritten);
  EXPECT_FALSE(completions[0].writeError.empty());
  EXPECT_EQ(completions[0].successCount, 2);
  const auto messages = f.frontEnd.read(&RecordingFrontEnd::messages);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].first.find(f.values.savePath.string()), std::string::npos);
  EXPECT_EQ(messages[0].second, "提示");
  EXPECT_EQ(f.count("文件写成功"), 0u);
  EXPECT_EQ(f.count(" 文件写失败！" + f.values.savePath.string()), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(f.values.savePath));
  // No staging file is left beside it; the journal stays, so that the
  // package can be written without copying the items again.
  std::size_t entries = 0;
  // Counts what is left in the temporary folder, to show that no staging file remains.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(f.temp.path()))
    ++entries;
  EXPECT_EQ(entries, 3u);  // shop1.csv (the folder), the package folder shop1, the journal
  std::string problem;
  const std::optional<JournalContents> journal =
      readJournal(journalPath(f.values.savePath), problem);
  ASSERT_TRUE(journal) << problem;
  EXPECT_EQ(journal->items.size(), 2u);
}

// ---- stop and pause ----------------------------------------------------------

// Items that take `duration` each, or until the run is stopped; a stopped
// item still returns its row, which the run must drop.
ScriptedStep::Process slowItems(std::chrono::milliseconds duration, std::atomic<int>& started) {
  // If waitWhilePaused returns false, the row is returned at once without counting a start.
  // Otherwise the item counts as started and waits on a private condition variable until the
  // duration passes or a stop is requested; the predicate is always false, so nothing else ends
  // the wait.
  return [duration, &started](const ItemTask& task, RunScope& scope) -> std::optional<std::string> {
    if (!scope.waitWhilePaused()) return rowFor(task);
    ++started;
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, scope.stopToken(), duration, [] { return false; });
    scope.log("item work " + std::to_string(task.row));
    return rowFor(task);
  };
}

TEST(CopyRunStopTest, StopReturnsAtOnceNothingFollowsAndNextRunIsComplete) {
  Fixture f("stop", 10);
  // A counter of the lines logged from here on, read below to check that nothing more is logged
  // after a stop.
  const auto logged = testing_support::countLoggedLines(f.log);
  std::atomic<int> started{0};
  CopyRun run(f.list, f.log, f.options, f.frontEnd);
  auto blocking = std::make_shared<ScriptedStep>(slowItems(60s, started));
  ASSERT_EQ(run.start(blocking), StartResult::started);
  while (started.load() < CopyRun::kWorkerCount) std::this_thread::sleep_for(1ms);

  // stop must return without waiting for the workers, which are still blocked in their 60-second
  // waits.
  const auto before = std::chrono::steady_clock::now();
  run.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 250ms);
  EXPECT_FALSE(run.running());
  // Lines logged up to the stop. The workers' later log calls must not add to this count.
  const std::size_t linesAtStop = logged->load();
  EXPECT_EQ(f.frontEnd.read(&RecordingFrontEnd::states).back(), RunState::idle);

  // The stopped workers wake up and return rows; none of it may show.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // Waits up to five seconds for every stopped worker to wake up, return its row and be destroyed.
  while (blocking->ended.load() < CopyRun::kWorkerCount &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(blocking->ended.load(), CopyRun::kWorkerCount);
  EXPECT_EQ(logged->load(), linesAtStop);
  EXPECT_FALSE(std::filesystem::exists(f.values.savePath));
  EXPECT_TRUE(f.frontEnd.read(&RecordingFrontEnd::completions).empty());

  std::atomic<int> secondStarted{0};
  ASSERT_EQ(run.start(std::make_shared<ScriptedStep>(slowItems(1ms, secondStarted))),
            StartResult::started);
  ASSERT_TRUE(run.waitUntilIdle(10s));
  // The second run copies all ten rows, none of them skipped because of the stopped run.
  EXPECT_EQ(secondStarted.load(), 10);
  EXPECT_EQ(packageRows(readFile(f.values.savePath), PackageFormat::assistant5).size(), 10u);
  const CompletionTotals totals = run.lastTotals();
  EXPECT_EQ(totals.successCount, 10);
  EXPECT_EQ(totals.failureCount, 0);
  // Only the second run's ten "item work" lines appear, because the stopped run's were never
  // logged.
  EXPECT_EQ(f.count("item work"), 10u);
}

TEST(CopyRunStopTest, StartWhileRunningIsRefused) {
  Fixture f("double-start", 6);
  std::atomic<int> started{0};
  CopyRun run(f.list, f.log, f.options, f.frontEnd);
  ASSERT_EQ(run.start(std::make_shared<ScriptedStep>(slowItems(60s, started))),
            StartResult::started);
  // A second start during the 60-second items is refused. The run already going continues until
  // stop.
  EXPECT_EQ(run.start(std::make_shared<ScriptedStep>(slowItems(1ms, started))),
            StartResult::alreadyRunning);
  run.stop();
}

TEST(CopyRunPauseTest, PauseHoldsNewItemsAndContinueFinishes) {
  Fixture f("pause", 30);
  std::atomic<int> started{0};
  CopyRun run(f.list, f.log, f.options, f.frontEnd);
  ASSERT_EQ(run.start(std::make_shared<ScriptedStep>(slowItems(20ms, started))),
            StartResult::started);
  while (started.load() < 6) std::this_thread::sleep_for(1ms);
  // Pause comes only after at least six items have started, so some items are under way when it
  // takes effect.
  run.pause();
  std::this_thread::sleep_for(100ms);  // items under way finish
  const int held = started.load();
  // No new item starts during the 300 ms that follow, but the run still counts as running.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(started.load(), held);
  EXPECT_LT(held, 30);
  EXPECT_TRUE(run.running());

  run.resume();
  ASSERT_TRUE(run.waitUntilIdle(10s));
  EXPECT_EQ(run.lastTotals().successCount, 30);
}

// A pause ends with its run: the next run starts running, and a resume it
// does not need changes nothing.
TEST(CopyRunPauseTest, PauseThenStopLeavesTheNextRunRunning) {
  Fixture f("pause-stop", 8);
  std::atomic<int> started{0};
  CopyRun run(f.list, f.log, f.options, f.frontEnd);
  ASSERT_EQ(run.start(std::make_shared<ScriptedStep>(slowItems(20ms, started))),
            StartResult::started);
  // Pausing and then stopping must not leave the pause in place for the next run.
  run.pause();
  run.stop();

  std::atomic<int> again{0};
  ASSERT_EQ(run.start(std::make_shared<ScriptedStep>(slowItems(30ms, again))),
            StartResult::started);
  while (again.load() < 1) std::this_thread::sleep_for(1ms);
  // This resume comes after an item has already started, so it does not hold anything back.
  run.resume();
  ASSERT_TRUE(run.waitUntilIdle(10s));
  EXPECT_EQ(run.lastTotals().successCount, 8);
}

}  // namespace
}  // namespace tessaly

namespace tessaly {
namespace {

// Many short items with pause, continue, stop and start at random moments:
// whatever happened before, the last run, left alone, writes a complete
// package and stopped runs leave nothing behind. Meant for the
// ThreadSanitizer build as much as for the ordinary one.
TEST(CopyRunStressTest, RandomPauseStopAndStartNeverMixRuns) {
  Fixture f("stress", 120);
  const auto logged = testing_support::countLoggedLines(f.log);
  // A fixed seed makes every test run follow the same random schedule.
  std::mt19937 random(20240611);
  std::atomic<int> started{0};
  CopyRun run(f.list, f.log, f.options, f.frontEnd);
  bool held = false;  // as the window's pause button, each click flips it
  for (int round = 0; round < 15; ++round) {
    // The previous round's package is removed so that its existence tells only whether this round
    // finished.
    std::filesystem::remove(f.values.savePath);
    const std::size_t completions = f.frontEnd.read(&RecordingFrontEnd::completions).size();
    ASSERT_EQ(run.start(std::make_shared<ScriptedStep>(
                  slowItems(std::chrono::milliseconds(random() % 3), started))),
              StartResult::started);
    for (int action = 0; action < 4; ++action) {
      // Each round waits up to 3 ms between actions, so stops land before, during or after the
      // run's end.
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
      if (random() % 2) {
        held ? run.resume() : run.pause();
        held = !held;
      }
    }
    run.stop();
    // A run that ended before the Stop wrote its package and said so; a
    // stopped one left nothing.
    const bool finished = f.frontEnd.read(&RecordingFrontEnd::completions).size() > completions;
    EXPECT_EQ(std::filesystem::exists(f.values.savePath), finished) << round;
    // Checked again after a short wait: a stopped run's workers must not write the package later.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(std::filesystem::exists(f.values.savePath), finished) << round;
  }
  std::filesystem::remove(f.values.savePath);
  // Lines logged before the final run, so that only that run's lines are counted below.
  const std::size_t linesBefore = logged->load();
  ASSERT_EQ(
      run.start(std::make_shared<ScriptedStep>(slowItems(std::chrono::milliseconds(0), started))),
      StartResult::started);
  ASSERT_TRUE(run.waitUntilIdle(30s));
  EXPECT_EQ(run.lastTotals().successCount, 120);
  EXPECT_EQ(packageRows(readFile(f.values.savePath), PackageFormat::assistant5).size(), 120u);
  // Exactly the last run's lines follow: two per row, the item step's own,
  // the summary and the file line.
  EXPECT_EQ(logged->load() - linesBefore, 3u * 120u + 2u);
}

// ---- journal -------------------------------------------------------------------

// The platform's journal file until `appends` appends have been made; then
// every append fails as on a full disk.
class FillingJournalFile : public JournalFile {
 public:
  // Wraps the real journal file and lets only a set number of appends through.
  FillingJournalFile(std::unique_ptr<JournalFile> real, int appends)
      : m_real(std::move(real)), m_left(appends) {}
  bool append(std::string_view bytes, std::string& error) override {
    // Post-decrement lets exactly the given number of appends through. With 4, calls one to four
    // reach the real file and the fifth fails.
    if (m_left-- <= 0) {
      error = "No space left on device";
      return false;
    }
    return m_real->append(bytes, error);
  }
  bool flush(std::string& error) override { return m_real->flush(error); }

 private:
  std::unique_ptr<JournalFile> m_real;
  int m_left;
};

// The run's first append is the journal's start; each item is one more.
JournalOpener journalFullAfterItems(int items) {
  // Opens the real journal file, then allows one append for the journal's start plus one per item.
  // A failed open is passed on as nullptr.
  return [items](const std::filesystem::path& path, std::uint64_t keep,
                 std::string& error) -> std::unique_ptr<JournalFile> {
    std::unique_ptr<JournalFile> real = openJournalFile(path, keep, error);
    if (!real) return nullptr;
    return std::make_unique<FillingJournalFile>(std::move(real), 1 + items);
  };
}

// Runs the fixture's list with one worker until the journal, after taking
// `items` items, fills up and ends the run.
void runUntilTheJournalIsFull(Fixture& f, int items, std::shared_ptr<ItemStep> step) {
  // One worker, so items are taken and journaled in list order, which makes the journal's ids
  // predictable.
  CopyRun run(f.list, f.log, f.options, f.frontEnd, 1);
  run.setJournalOpener(journalFullAfterItems(items));
  ASSERT_EQ(run.start(std::move(step)), StartResult::started);
  ASSERT_TRUE(run.waitUntilIdle(10s));
  EXPECT_FALSE(run.running());
}

// An item step that notes the ids it is given.
std::shared_ptr<ScriptedStep> notingStep(std::mutex& mutex, std::vector<std::string>& ids) {
  return std::make_shared<ScriptedStep>([&mutex, &ids](const ItemTask& task, RunScope&) {
    std::lock_guard lock(mutex);
    ids.push_back(task.itemId);
    return std::optional<std::string>(rowFor(task));
  });
}

// Reads the journal for the save path and returns its item ids in order. An unreadable journal
// fails the test and gives an empty list.
std::vector<std::string> journalIds(const std::filesystem::path& savePath) {
  std::string problem;
  const std::optional<JournalContents> journal = readJournal(journalPath(savePath), problem);
  EXPECT_TRUE(journal) << problem;
  std::vector<std::string> ids;
  if (journal)
    for (const JournalItem& item : journal->items) ids.push_back(item.itemId);
  return ids;
}

// A journal that stops taking records (a full disk) ends the run with a
// message and no package; the items it holds are not copied again when the
// run is continued, and the continued run's package is the one an
// uninterrupted run writes.
TEST(CopyRunJournalTest, JournalWriteFailureEndsTheRunAndItsFinishedItemsAreKept) {
  Fixture f("journal-full", 8);
  std::mutex mutex;
  std::vector<std::string> asked;
  // Three items are journaled, and the fourth item's append fails and ends the run.
  runUntilTheJournalIsFull(f, 3, notingStep(mutex, asked));
  EXPECT_TRUE(f.frontEnd.read(&RecordingFrontEnd::completions).empty());
  const auto messages = f.frontEnd.read(&RecordingFrontEnd::messages);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(
      messages[0].first.starts_with("复制日志写入失败，复制已停止，已完成的宝贝保留在日志中："))
      << messages[0].first;
  // The message names the journal file beside the package, followed by the error the append
  // reported.
  EXPECT_NE(messages[0].first.find("shop1.csv.tessaly-journal No space left on device"),
            std::string::npos)
      << messages[0].first;
  EXPECT_FALSE(std::filesystem::exists(f.values.savePath));
  EXPECT_EQ(journalIds(f.values.savePath), (std::vector<std::string>{"1001", "1002", "1003"}));

  asked.clear();
  {
    CopyRun run(f.list, f.log, f.options, f.frontEnd, 1);
    // nullopt takes the rows from the list, and resume skips the items the journal already holds.
    ASSERT_EQ(run.start(notingStep(mutex, asked), std::nullopt, JournalStart::resume),
              StartResult::started);
    ASSERT_TRUE(run.waitUntilIdle(10s));
    EXPECT_EQ(run.lastTotals().successCount, 8);
  }
  // Only the five items missing from the journal are asked for, in list order because there is one
  // worker.
  EXPECT_EQ(asked, (std::vector<std::string>{"1004", "1005", "1006", "1007", "1008"}));
  // Once the resumed run writes its package, the journal is removed.
  EXPECT_FALSE(std::filesystem::exists(journalPath(f.values.savePath)));

  Fixture whole("journal-whole", 8);
  {
    CopyRun run(whole.list, whole.log, whole.options, whole.frontEnd, 1);
    ASSERT_EQ(run.start(notingStep(mutex, asked)), StartResult::started);
    ASSERT_TRUE(run.waitUntilIdle(10s));
  }
  // The resumed package is byte for byte the one an uninterrupted run writes.
  EXPECT_EQ(readFile(f.values.savePath), readFile(whole.values.savePath));
}

// Continuing is refused when the journal's run is not this one, or the
// journal cannot be written; nothing is asked and the journal stays as it was.
struct RefusedResumeCase {
  std::string label;
  std::function<void(Fixture&)> change;
  std::string message;
};

class CopyRunRefusedResumeTest : public ::testing::TestWithParam<RefusedResumeCase> {};

TEST_P(CopyRunRefusedResumeTest, NothingIsAskedAndTheJournalStays) {
  Fixture f("journal-refused", 4);
  std::mutex mutex;
  std::vector<std::string> asked;
  // Leaves a journal holding two items, which each case then makes unusable in its own way.
  runUntilTheJournalIsFull(f, 2, notingStep(mutex, asked));
  const std::string before = readFile(journalPath(f.values.savePath));
  GetParam().change(f);
  // Returns when the case could not set up its change, e.g. when read-only permissions are not
  // enforced.
  if (HasFatalFailure() || IsSkipped()) return;
  asked.clear();
  CopyRun run(f.list, f.log, f.options, f.frontEnd, 1);
  auto step = notingStep(mutex, asked);
  EXPECT_EQ(run.start(step, std::nullopt, JournalStart::resume), StartResult::journalRefused);
  EXPECT_EQ(step->begun.load(), 0);
  const auto messages = f.frontEnd.read(&RecordingFrontEnd::messages);
  // Two messages: the first is the journal-full message from the earlier run, the second is the
  // refusal.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[1].first.find(GetParam().message), std::string::npos) << messages[1].first;
  EXPECT_EQ(readFile(journalPath(f.values.savePath)), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyRunRefusedResumeTest,
    ::testing::Values(RefusedResumeCase{"other_format",
                                        [](Fixture& f) {
                                          f.values.packageFormat = PackageFormat::assistant4;
                                          f.options.set(f.values);
                                        },
                                        "这个数据包未完成的复制不能继续：它生成淘宝助理5.X数据，"
                                        "现在选的是淘宝助理4.X"},
                      RefusedResumeCase{"other_list",
                                        [](Fixture& f) {
                                          f.list.append({"item9", "", "", "1009"});
                                        },
                                        "这个数据包未完成的复制不能继续：它复制的是另一个宝贝列表"},
                      RefusedResumeCase{"read_only_journal",
                                        [](Fixture& f) {
                                          const auto path = journalPath(f.values.savePath);
                                          std::filesystem::permissions(
                                              path, std::filesystem::perms::owner_read);
                                          // If the file can still be opened for appending, this
                                          // user's permissions ignore read-only, so the case is
                                          // skipped.
                                          if (std::ofstream(path, std::ios::app))
                                            GTEST_SKIP() << "this user writes read-only files";
                                        },
                                        "复制日志无法写入："}),
    testing_support::CaseName());

// Stop keeps the journal of the items finished so far; a run stopped before
// any item finished leaves none.
TEST(CopyRunJournalTest, StopKeepsTheFinishedItemsOnly) {
  Fixture f("journal-stop", 6);
  std::atomic<int> finished{0};
  auto step = std::make_shared<ScriptedStep>([&finished](const ItemTask& task, RunScope& scope) {
    // Rows 1 and 2 finish at once. Later rows block until the run is stopped.
    if (task.row > 2) {
      std::mutex mutex;
      std::condition_variable_any wake;
      std::unique_lock lock(mutex);
      wake.wait(lock, scope.stopToken(), [] { return false; });
    }
    ++finished;
    return std::optional<std::string>(rowFor(task));
  });
  CopyRun run(f.list, f.log, f.options, f.frontEnd, 1);
  ASSERT_EQ(run.start(step), StartResult::started);
  // Waits until the front end reports two items done before stopping.
  while (f.frontEnd.read(&RecordingFrontEnd::lastProgress).done < 2)
    std::this_thread::sleep_for(1ms);
  run.stop();
  EXPECT_EQ(journalIds(f.values.savePath), (std::vector<std::string>{"1001", "1002"}));
  EXPECT_FALSE(std::filesystem::exists(f.values.savePath));

  // A fresh start replaces the old journal, and again exactly the first two items finish before
  // the stop.
  ASSERT_EQ(run.start(step, std::nullopt, JournalStart::fresh), StartResult::started);
  while (f.frontEnd.read(&RecordingFrontEnd::lastProgress).done < 2)
    std::this_thread::sleep_for(1ms);
  run.stop();
  EXPECT_EQ(journalIds(f.values.savePath), (std::vector<std::string>{"1001", "1002"}))
      << "a fresh start replaced the journal";

  Fixture none("journal-stop-none", 3);
  CopyRun idle(none.list, none.log, none.options, none.frontEnd, 1);
  auto blocking = std::make_shared<ScriptedStep>([](const ItemTask& task, RunScope& scope) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait(lock, scope.stopToken(), [] { return false; });
    return std::optional<std::string>(rowFor(task));
  });
  ASSERT_EQ(idle.start(blocking), StartResult::started);
  // The journal exists as soon as the run starts. Stopping before any item finished removes it.
  EXPECT_TRUE(std::filesystem::exists(journalPath(none.values.savePath)));
  idle.stop();
  EXPECT_FALSE(std::filesystem::exists(journalPath(none.values.savePath)));
}

}  // namespace
}  // namespace tessaly
