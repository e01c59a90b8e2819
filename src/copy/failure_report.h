#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "copy/copy_front_end.h"
#include "copy/item_step.h"
#include "copy/package_check.h"
#include "shared/item_list.h"
#include "shared/pending_file.h"
#include "shared/result.h"

namespace tessaly {

// The two files of a run's failure report, named after the package:
// `<name>-failed.txt`, the failed rows in the item list file layout, so
// importing it (or giving it to the command line's copy) runs exactly those
// again, and `<name>-failed.log`, one GBK line per failure: item id, title
// and what failed, separated by tabs.
struct FailureReportPaths {
  std::filesystem::path list;
  std::filesystem::path log;
};

FailureReportPaths failureReportPaths(const std::filesystem::path& packagePath);

// The failures of one run, gathered from the workers as items finish.
class FailureReport {
 public:
  // Records `row` when its item did not succeed. Safe from several threads.
  void add(const ItemListRow& row, const ItemOutcome& outcome);
  // Adds failures found after the item ended (by the package's read-back)
  // to the item of `row`'s id, recording it when it had none yet; true
  // then, when the item thus turns from copied into failed.
  bool addLater(const ItemListRow& row, const std::string& title, std::vector<Failure> failures);
  bool empty() const;
  // The failed items, in the order they were added.
  std::vector<FailedItem> items() const;

  // The list file text and the log file text.
  std::string listText() const;
  std::string logText() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<FailedItem> m_entries;
};

// A problem the package check found in an item's row, as its failure
// (GBK): the words `tessaly-cli check` prints for it.
std::string checkFailureText(const PackageProblem& problem);
Failure checkFailure(const PackageProblem& problem);

// How many failed items one kind of failure explains (by each item's first
// failure), the kinds that explain most first, then in the table's order.
struct ReasonCount {
  FailureKind kind;
  int items;

  friend bool operator==(const ReasonCount&, const ReasonCount&) = default;
};
std::vector<ReasonCount> reasonCounts(const std::vector<FailedItem>& items);

// The report's two files as pending files; committing both puts them in
// place. Nothing is left behind when either cannot be written.
class PendingFailureReport {
 public:
  PendingFailureReport(const FailureReport& report, const std::filesystem::path& packagePath);
  // Both or neither; a failure names the file that could not be written.
  Result<void> commit();
  const FailureReportPaths& paths() const { return m_paths; }

 private:
  FailureReportPaths m_paths;
  PendingFile m_list;
  PendingFile m_log;
};

}  // namespace tessaly
