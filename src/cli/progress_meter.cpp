/*
 * Keeps the latest progress figures and a short history of (time, done) samples. From these it
 * derives a recent rate, the time left, and the text of a progress line fitted to the terminal
 * width. The rate and the redraw timing move only when update is called; the text methods only
 * read the state.
 */
#include "cli/progress_meter.h"

#include <algorithm>
#include <cstdio>

#include "cli/english_words.h"

namespace tessaly {

bool ProgressMeter::update(const ProgressFigures& figures, Clock::time_point now) {
  m_figures = figures;
  m_samples.push_back({now, figures.done});
  // Keep one sample older than the window as the base of the rate.
  while (m_samples.size() > 2 && now - m_samples[1].at >= kRateWindow) m_samples.pop_front();
  const bool finished = figures.total > 0 && figures.done >= figures.total;
  // The final update is always drawn, even inside the redraw interval, so the bar ends full.
  if (m_lastDrawn && !finished && now - *m_lastDrawn < kRedrawInterval) return false;
  m_lastDrawn = now;
  return true;
}

double ProgressMeter::rate() const {
  if (m_samples.size() < 2) return 0;
  const Sample& first = m_samples.front();
  const Sample& last = m_samples.back();
  const double seconds = std::chrono::duration<double>(last.at - first.at).count();
  // Units done between the oldest kept sample and the newest, divided by the seconds between them;
  // equal timestamps give 0.
  return seconds > 0 ? (last.done - first.done) / seconds : 0;
}

std::optional<std::chrono::seconds> ProgressMeter::timeLeft() const {
  const double perSecond = rate();
  // No estimate without a positive rate, or once done reaches total.
  if (perSecond <= 0 || m_figures.done >= m_figures.total) return std::nullopt;
  return std::chrono::seconds(
      static_cast<long long>((m_figures.total - m_figures.done) / perSecond + 0.5));
}

std::string ProgressMeter::figuresText() const {
  const ProgressFigures& f = m_figures;
  std::string text = std::to_string(f.done) + "/" + countOf(f.total, f.unit);
  if (f.failures > 0) text += ", " + std::to_string(f.failures) + " failed";
  if (!f.extra.empty()) text += ", " + f.extra;
  if (const double perSecond = rate(); perSecond > 0) {
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.1f", perSecond);
    text += ", " + std::string(figure) + " " + f.unit + "s/s";
  }
  if (const auto left = timeLeft()) text += ", " + std::to_string(left->count()) + " s left";
  return text;
}

std::string ProgressMeter::barText(int width) const {
  const ProgressFigures& f = m_figures;
  // A done beyond total is clamped to a full bar, and a zero total draws an empty bar.
  const int filled = f.total > 0 ? std::clamp(width * f.done / f.total, 0, width) : 0;
  return "[" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(width - filled), ' ') + "] " + figuresText();
}

std::string ProgressMeter::fittedLine(int columns) const {
  // The figures are ASCII: one byte is one cell.
  const std::string figures = figuresText();
  const int room = std::max(columns - 1, 1);
  // room leaves the last column free so the cursor does not wrap, and three cells go to "[" and "]
  // ".
  const int barRoom = room - static_cast<int>(figures.size()) - 3;  // "[", "] "
  // For 80 columns and 40 bytes of figures, barRoom is 79 - 40 - 3 = 36, so the bar is held to 30
  // cells.
  if (barRoom >= kFewestBarCells) return barText(std::min(barRoom, kMostBarCells));
  // No room for a 10-cell bar: the figures alone, cut to room bytes.
  return figures.substr(0, static_cast<std::size_t>(room));
}

}  // namespace tessaly
