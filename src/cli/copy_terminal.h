#pragma once

#include <chrono>
#include <iosfwd>
#include <mutex>
#include <optional>

#include "copy/copy_front_end.h"

namespace tessaly {

// The copy run's front end on a terminal: log lines on `out`, messages,
// totals and progress on `err`. On a terminal the progress is one bar that
// is redrawn (items done and failed, rate, time left); otherwise it comes as
// plain lines, about ten per run.
class CopyTerminal : public CopyFrontEnd {
 public:
  CopyTerminal(std::ostream& out, std::ostream& err, bool interactive);

  void logLine(const std::string& gbkLine);

  void showMessage(const std::string& title, const std::string& text) override;
  void showCompletion(const CompletionTotals& totals) override;
  void setButtons(const RunButtons&) override {}
  void setPauseCaption(const std::string&) override {}
  void showProgress(const CopyProgress& progress) override;

  std::optional<CompletionTotals> completion() const;

 private:
  void clearBar();
  void drawBar();

  std::ostream& m_out;
  std::ostream& m_err;
  const bool m_interactive;
  mutable std::mutex m_mutex;
  CopyProgress m_progress;
  bool m_barShown = false;
  int m_lastPlain = -1;
  std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
  std::optional<CompletionTotals> m_completion;
};

}  // namespace tessaly
