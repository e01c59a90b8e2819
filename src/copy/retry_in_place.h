#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "copy/copy_options.h"
#include "copy/run_journal.h"
#include "shared/item_list.h"
#include "shared/package_format.h"

namespace tessaly {

// A package's failed items copied again into that same package: the run's
// rows are the package's other items, as finished items that keep their
// rows in package order, then the failed items of its failure report (their
// old rows, if any, go). Copying them is continuing a run whose journal
// holds the kept rows, so the package is replaced whole or not at all, its
// failure report rewritten, and an interrupted retry can be continued too.
struct RetryPlan {
  PackageFormat format = PackageFormat::assistant5;
  std::vector<ItemListRow> rows;  // kept items first, then the failed ones
  std::vector<JournalItem> kept;  // the kept rows, as written
  std::size_t failedCount = 0;
};

// Reads the package at `packagePath` and its failure report's list
// (`<name>-failed.txt`). Nothing, with `problem` (UTF-8), when either cannot
// be read, the package has no known layout, a row has no item id, or
// nothing failed.
std::optional<RetryPlan> readRetryPlan(const std::filesystem::path& packagePath,
                                       std::string& problem);

// Writes the journal of the plan's run beside the package, replacing any;
// `options` must give the plan's format. Then CopyRun::start with the plan's
// rows and JournalStart::resume copies the failed items. False, with
// `problem` (UTF-8), when the journal cannot be written.
bool writeRetryJournal(const RetryPlan& plan, const std::filesystem::path& packagePath,
                       const CopyOptions& options, std::string& problem);

}  // namespace tessaly
