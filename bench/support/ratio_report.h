#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tessaly::bench {

// A console reporter that also keeps each benchmark's wall and CPU time per
// iteration by name (the median when it runs with repetitions, else its
// single run), to print ours/theirs ratios at the end. CPU time is printed
// beside wall time because the machine may be shared: CPU time is what the
// work itself costs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Ratio {
    std::string label;
    std::string ours;  // benchmark names
    std::string theirs;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!median && (run.run_type != Run::RT_Iteration || run.repetitions > 1)) continue;
      m_times[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
  }

  // `title` (naming the target), then one line per ratio whose two sides ran.
  void printRatios(const char* title, const std::vector<Ratio>& ratios) const {
    std::printf("\n%-40s  wall    cpu\n", title);
    for (const Ratio& ratio : ratios) {
      const auto ours = m_times.find(ratio.ours);
      const auto theirs = m_times.find(ratio.theirs);
      if (ours == m_times.end() || theirs == m_times.end() || theirs->second.wall <= 0 ||
          theirs->second.cpu <= 0)
        continue;
      std::printf("  %-38s %5.2f  %5.2f\n", ratio.label.c_str(),
                  ours->second.wall / theirs->second.wall, ours->second.cpu / theirs->second.cpu);
    }
  }

 private:
  struct Times {
    double wall;
    double cpu;
  };
  std::map<std::string, Times> m_times;
};

}  // namespace tessaly::bench
