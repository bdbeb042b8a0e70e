#pragma once
// CpuTimes: the console report, and the CPU time per operation of each benchmark for the ratios a benchmark
// program prints after its runs (wall time moves with the load of the machine).
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class CpuTimes : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;                    // by benchmark name
  std::map<std::string, benchmark::UserCounters> counters;  // by benchmark name, aggregates included
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.iterations > 0) seconds[r.benchmark_name()] = r.cpu_accumulated_time / static_cast<double>(r.iterations);
      counters[r.benchmark_name()] = r.counters;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};
