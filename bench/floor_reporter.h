#pragma once
// Console output plus, after the run, every benchmark's CPU time as a ratio to the floor of the same
// run: "Name/recording:R" against "Floor/recording:R". Ratios within one run survive a noisy machine; of
// several repetitions the fastest counts, as the one least disturbed by other work.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ovrelt::bench {

class FloorReporter : public benchmark::ConsoleReporter {
 public:
  // Colour only on a terminal: a reporter of one's own does not follow --benchmark_color.
  FloorReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      Figure& f = figures_[r.benchmark_name()];
      const double cpu = r.GetAdjustedCPUTime();
      if (f.runs == 0 || cpu < f.cpu) f.cpu = cpu;
      ++f.runs;
      if (f.order == 0) f.order = ++count_;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::vector<std::pair<int, std::string>> order;
    for (const auto& [name, f] : figures_) order.emplace_back(f.order, name);
    std::sort(order.begin(), order.end());
    bool header = false;
    for (const auto& [_, name] : order) {
      const std::size_t at = name.find("/recording:");
      if (at == std::string::npos || name.rfind("Floor/", 0) == 0) continue;
      auto floor = figures_.find("Floor" + name.substr(at));
      if (floor == figures_.end()) continue;
      if (!header) {
        std::printf("\n%-48s %12s %12s %8s\n", "ratio to the floor of the same run", "cpu ns", "floor ns", "ratio");
        header = true;
      }
      const double t = figures_[name].cpu, fl = floor->second.cpu;
      std::printf("%-48s %12.1f %12.1f %8.2f\n", name.c_str(), t, fl, t / fl);
    }
    std::fflush(stdout);
  }

 private:
  struct Figure {
    double cpu = 0;
    int runs = 0;
    int order = 0;
  };
  std::map<std::string, Figure> figures_;
  int count_ = 0;
};

}  // namespace ovrelt::bench
