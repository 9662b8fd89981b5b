#pragma once
// Runs the registered benchmarks and then prints, for each named pair, the
// time of the measured path over the time of its floor, beside the target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bench {

// One line of a ratio table, `label` in a column `width` wide; false when the
// value is missing or over its target.
inline bool printRatioLine(const std::string& label, std::optional<double> value, double target,
                           int width = 44) {
  if (!value) {
    std::printf("%-*s %10s %8.2f  missing\n", width, label.c_str(), "-", target);
    return false;
  }
  const bool met = *value <= target;
  std::printf("%-*s %10.2f %8.2f  %s\n", width, label.c_str(), *value, target,
              met ? "met" : "NOT MET");
  return met;
}

struct Ratio {
  std::string label;
  std::string measured;  // benchmark names as reported
  std::string floor;
  double target;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // A single run's time, or the mean of repetitions when there are some.
    for (const auto& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean") {
        seconds_[name] = run.GetAdjustedRealTime();
        fromMean_.insert(name);
      } else if (run.run_type == Run::RT_Iteration && !fromMean_.count(name)) {
        seconds_[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints every ratio; returns false when one is missing or over its target.
  bool printRatios(const std::vector<Ratio>& ratios) const {
    bool allMet = true;
    std::printf("\n%-44s %10s %8s  %s\n", "ratio (measured / floor)", "value", "target", "");
    for (const auto& r : ratios) {
      const auto m = seconds_.find(r.measured);
      const auto f = seconds_.find(r.floor);
      const bool found = m != seconds_.end() && f != seconds_.end() && f->second > 0;
      allMet = printRatioLine(r.label, found ? std::optional(m->second / f->second) : std::nullopt,
                              r.target) &&
               allMet;
    }
    return allMet;
  }

 private:
  std::map<std::string, double> seconds_;
  std::set<std::string> fromMean_;
};

inline int runWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(ratios);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
