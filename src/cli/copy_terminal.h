#pragma once

#include <mutex>
#include <optional>

#include "cli/cli_console.h"
#include "copy/copy_front_end.h"

namespace tessaly {

// The copy run's front end on the console: messages as errors, progress as
// the console's bar; the completion totals are kept for the summary.
class CopyTerminal : public CopyFrontEnd {
 public:
  explicit CopyTerminal(CliConsole& console) : m_console(console) {}

  void showMessage(const std::string& title, const std::string& text) override;
  void showCompletion(const CompletionTotals& totals) override;
  void runStateChanged(RunState) override {}
  void showProgress(const CopyProgress& progress) override;

  std::optional<CompletionTotals> completion() const;

 private:
  CliConsole& m_console;
  mutable std::mutex m_mutex;
  std::optional<CompletionTotals> m_completion;
};

// The summary's line for one failure of a failed item, in English:
// "  failed ID: what failed: where; what to do (detail: ...)".
std::string failedItemLine(const std::string& id, const Failure& failure);

}  // namespace tessaly
