/*
 * Adapts the copy run's front-end callbacks to the console: titles and texts are converted from
 * GBK and shown as errors, progress becomes the console's bar, and completion totals are stored
 * under a mutex for completion() to read.
 */
#include "cli/copy_terminal.h"

#include "text/code_page.h"

namespace tessaly {

void CopyTerminal::showMessage(const std::string& title, const std::string& text) {
  m_console.error(gbkToUtf8(title) + ": " + gbkToUtf8(text));
}

// Locked because completion() may read the totals from another thread while they are being
// written.
void CopyTerminal::showCompletion(const CompletionTotals& totals) {
  std::lock_guard lock(m_mutex);
  m_completion = totals;
}

void CopyTerminal::showProgress(const CopyProgress& progress) {
  m_console.progress({progress.done, progress.total, progress.failures, "item", {}});
}

std::optional<CompletionTotals> CopyTerminal::completion() const {
  std::lock_guard lock(m_mutex);
  return m_completion;
}

std::string failedItemLine(const std::string& id, const Failure& failure) {
  return "  failed " + id + ": " + englishFailureText(failure);
}

}  // namespace tessaly
