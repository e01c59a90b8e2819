#include "cli/copy_terminal.h"

#include <cstdio>
#include <ostream>

#include "cli/cli_command.h"
#include "copy/package_paths.h"
#include "text/code_page.h"

namespace tessaly {

std::string terminalLine(const std::string& gbkLine) {
  std::string line = gbkToUtf8(gbkLine);
  if (line.ends_with("\r\n")) line.resize(line.size() - 2);
  return line + "\n";
}

CopyTerminal::CopyTerminal(std::ostream& out, std::ostream& err, bool interactive)
    : m_out(out), m_err(err), m_interactive(interactive) {}

void CopyTerminal::clearBar() {
  if (m_barShown) m_err << "\r\033[K" << std::flush;
  m_barShown = false;
}

void CopyTerminal::drawBar() {
  const CopyProgress& p = m_progress;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
  const double rate = seconds > 0 ? p.done / seconds : 0;
  constexpr int kWidth = 30;
  const int filled = p.total > 0 ? kWidth * p.done / p.total : 0;
  char tail[160];
  if (rate > 0 && p.done < p.total) {
    std::snprintf(tail, sizeof tail, " %d/%d failed %d  %.1f items/s  %.0f s left", p.done, p.total,
                  p.failures, rate, (p.total - p.done) / rate);
  } else {
    std::snprintf(tail, sizeof tail, " %d/%d failed %d", p.done, p.total, p.failures);
  }
  m_err << "\r\033[K[" << std::string(static_cast<std::size_t>(filled), '#')
        << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "]" << tail << std::flush;
  m_barShown = true;
}

void CopyTerminal::logLine(const std::string& gbkLine) {
  std::lock_guard lock(m_mutex);
  const bool redraw = m_barShown;
  clearBar();
  m_out << terminalLine(gbkLine) << std::flush;
  if (redraw) drawBar();
}

void CopyTerminal::showMessage(const std::string& title, const std::string& text) {
  std::lock_guard lock(m_mutex);
  clearBar();
  m_err << gbkToUtf8(title) << ": " << gbkToUtf8(text) << '\n' << std::flush;
}

void CopyTerminal::showCompletion(const CompletionTotals& totals) {
  std::lock_guard lock(m_mutex);
  clearBar();
  m_completion = totals;
  m_err << "复制完成！ 下载总数： " << totals.totalRows << "  成功下载： " << totals.successCount
        << "  下载失败： " << totals.failureCount << '\n';
  if (totals.packageWritten) {
    m_err << "package: " << gbkToUtf8(gbkFromPath(totals.packagePath)) << '\n';
  } else {
    m_err << "package not written: " << gbkToUtf8(gbkFromPath(totals.packagePath)) << " ("
          << gbkToUtf8(totals.writeError) << ")\n";
  }
  m_err << std::flush;
}

void CopyTerminal::showProgress(const CopyProgress& progress) {
  std::lock_guard lock(m_mutex);
  m_progress = progress;
  if (m_interactive) {
    drawBar();
    return;
  }
  const int step = progress.total >= 10 ? progress.total / 10 : 1;
  const int mark = progress.done / step;
  if (progress.done > 0 && (mark != m_lastPlain || progress.done == progress.total)) {
    m_lastPlain = mark;
    m_err << "progress: " << progress.done << "/" << progress.total << " done, "
          << progress.failures << " failed\n"
          << std::flush;
  }
}

std::optional<CompletionTotals> CopyTerminal::completion() const {
  std::lock_guard lock(m_mutex);
  return m_completion;
}

}  // namespace tessaly
