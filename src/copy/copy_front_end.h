#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "shared/failure_kind.h"
#include "shared/item_list.h"

namespace tessaly {

// One item of a run that did not succeed, as the failure report names it:
// its row in the list, its title as far as it is known (the row's name
// otherwise) and what failed, one failure each (all GBK).
struct FailedItem {
  ItemListRow row;
  std::string title;
  std::vector<Failure> failures;

  friend bool operator==(const FailedItem&, const FailedItem&) = default;
};

// The totals of one copy run, as the completion window shows them, plus
// what became of the package file.
struct CompletionTotals {
  int totalRows = 0;
  int successCount = 0;
  int failureCount = 0;
  // Rows of the list whose item id an earlier row held: not copied again
  // and not counted in totalRows.
  int repeatsSkipped = 0;
  std::filesystem::path packagePath;  // where the package was (to be) written
  bool packageWritten = false;
  std::string writeError;  // GBK; why the write failed, empty when it did not
  // The gateway (GBK) that could not be reached and so ended the run
  // early; empty when the run asked for every item.
  std::string unreachableHost;
  // The failure report beside the package (see FailureReport); empty when
  // the run had no failures or the report could not be written.
  std::filesystem::path failedListPath;
  std::filesystem::path failedLogPath;
  // The rows the run copied, and the failed items in the order they failed:
  // what the report's log says, for a front end to show and to mark.
  std::vector<ItemListRow> copiedRows;
  std::vector<FailedItem> failedItems;

  friend bool operator==(const CompletionTotals&, const CompletionTotals&) = default;
};

// Where the copy run stands: idle (none is going, a new one may start) or
// running (its workers take items, or hold while it is paused).
enum class RunState { idle, running };

// How far a run has got: rows finished (with or without a package row),
// rows in the run, and rows that gave no package row.
struct CopyProgress {
  int done = 0;
  int total = 0;
  int failures = 0;

  friend bool operator==(const CopyProgress&, const CopyProgress&) = default;
};

// What the copy run asks of the window (or of the terminal, or of a test).
// Every text is GBK. Calls come from the thread that starts, pauses or stops
// a run and from worker threads; an implementation that owns a window
// forwards them to its own thread. The run never waits for an answer, and a
// request must not call back into the run before it returns (a worker may
// be making it while the window thread waits in Stop).
class CopyFrontEnd {
 public:
  virtual ~CopyFrontEnd() = default;

  // A message box with a single OK button; `title` is "提示" for every
  // message of the copy run.
  virtual void showMessage(const std::string& title, const std::string& text) = 0;
  // The completion window "复制完成！" with the totals of the run that just
  // ended; also asked for after a failed package write.
  virtual void showCompletion(const CompletionTotals& totals) = 0;
  // A run started, or it ended: finished, stopped or failed to write.
  virtual void runStateChanged(RunState state) = 0;
  virtual void showProgress(const CopyProgress& progress) = 0;
};

}  // namespace tessaly
