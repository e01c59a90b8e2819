#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "copy/run_scope.h"
#include "shared/failure_kind.h"
#include "shared/package_format.h"

namespace tessaly {

// One row handed to the item step.
struct ItemTask {
  int workerNumber = 0;
  int row = 0;  // 1-based
  int totalRows = 0;
  // Read once when the run starts, so a package never mixes formats.
  PackageFormat packageFormat = PackageFormat::assistant5;
  std::string itemId;    // list column 3
  std::string itemName;  // list column 0
  // Where the item's pictures go, taken from the save path when the run
  // starts, so a path changed during a run never splits its pictures.
  std::filesystem::path packageFolder;
};

// What became of one row: its package row in marker form, ending in
// "\r\n", when the item was read; the item's title (GBK) as far as it is
// known; and what went wrong with it (one failure each: a refusal, a
// transfer, a picture). An item counts as a success only when it gave a row
// and nothing went wrong; a row with failures still goes into the package.
struct ItemOutcome {
  std::optional<std::string> row{};
  std::string title{};
  std::vector<Failure> failures{};
  std::vector<std::filesystem::path> pictures{};  // the files it put in place

  bool succeeded() const { return row.has_value() && failures.empty(); }
};

// What one worker thread keeps for the item step; destroying it ends the
// worker's use of the step.
class ItemWorker {
 public:
  virtual ~ItemWorker() = default;
  // Writes its own log lines through the scope.
  virtual ItemOutcome processItem(const ItemTask& task) = 0;
};

// What a run does with each row: made once per worker, on the worker's own
// thread. A step may outlive the run that used it (workers winding down
// after a Stop still hold it).
class ItemStep {
 public:
  virtual ~ItemStep() = default;
  virtual std::unique_ptr<ItemWorker> beginWorker(int workerNumber, RunScope& scope) = 0;
};

}  // namespace tessaly
