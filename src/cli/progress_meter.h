#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

namespace tessaly {

// The figures of a progress line: `done` of `total` units (the unit's
// singular noun), `failures` of them failed; `extra` is shown after them
// ("12 items found").
struct ProgressFigures {
  int done = 0;
  int total = 0;
  int failures = 0;
  std::string unit = "item";
  std::string extra;
};

// Measures progress for a redrawn progress bar: the rate over the last few
// seconds (so a stall shows at once, not diluted by the whole run), the time
// left at that rate, and whether a redraw is due (at most ten a second).
class ProgressMeter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kRateWindow{5};
  static constexpr std::chrono::milliseconds kRedrawInterval{100};

  // Records the figures; true when the bar should be drawn now: the first
  // time, when everything is done, or when the last drawing is at least
  // kRedrawInterval old.
  bool update(const ProgressFigures& figures, Clock::time_point now);

  // Units per second over the last kRateWindow; 0 before two samples.
  double rate() const;
  // The time the remaining units take at rate(); nothing without a rate.
  std::optional<std::chrono::seconds> timeLeft() const;
  // "12/40 items, 1 failed, 3.2 items/s, 9 s left".
  std::string figuresText() const;
  // figuresText() after a bar of `width` cells: "[#####     ] 12/40 items...".
  std::string barText(int width) const;
  // The progress line for a terminal `columns` wide, kept within one row
  // short of the width so the cursor never wraps: a bar of at most
  // kMostBarCells cells while kFewestBarCells fit beside the figures, else
  // the figures alone, cut short when even they are too long.
  std::string fittedLine(int columns) const;
  static constexpr int kMostBarCells = 30;
  static constexpr int kFewestBarCells = 10;

 private:
  struct Sample {
    Clock::time_point at;
    int done;
  };
  ProgressFigures m_figures;
  std::deque<Sample> m_samples;
  std::optional<Clock::time_point> m_lastDrawn;
};

}  // namespace tessaly
