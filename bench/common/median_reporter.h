// The console table of a ratio benchmark, then the medians of its named counters per
// benchmark function, for the program's own ratio lines.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qardoa::bench {

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  using Medians = std::map<std::string, double>;
  // Summary gets the medians keyed function name + counter name.
  MedianReporter(std::vector<std::string> Counters, std::function<void(Medians&)> Summary)
      : fCounters(std::move(Counters)), fSummary(std::move(Summary)) {}

  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& run : Runs) {
      if (run.error_occurred || run.aggregate_name != "median") continue;
      for (const std::string& name : fCounters) {
        const auto found = run.counters.find(name);
        if (found != run.counters.end()) fMedians[run.run_name.function_name + name] = found->second.value;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    PrintCpuLine();
    if (fSummary) fSummary(fMedians);
  }

  // The processor's model name, then the architecture, kernel release and thread count
  // without a line end, so a caller can add its own run parameters.
  static void PrintCpuLine() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
      if (line.rfind("model name", 0) == 0) {
        std::printf("cpu: %s\n", line.substr(line.find(':') + 2).c_str());
        break;
      }
    }
    utsname machine{};
    ::uname(&machine);
    std::printf("machine: %s %s, %u hardware threads", machine.machine, machine.release,
                std::thread::hardware_concurrency());
  }

 private:
  std::vector<std::string> fCounters;
  std::function<void(Medians&)> fSummary;
  Medians fMedians;
};

}  // namespace qardoa::bench
