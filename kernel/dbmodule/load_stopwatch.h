// The time profile of a start-up load: phase sums while the module's stopwatch runs, each
// Mark adding the time since the previous mark to one sum, reported as the total and the
// share of each phase.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <string>

#include "framework/base/format.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

template <std::size_t Phases>
class TLoadStopwatch {
 public:
  // TotalFormat holds one %s for the total time.
  TLoadStopwatch(bool On, const char* TotalFormat) : fOn(On), fTotalFormat(TotalFormat) {}
  void Mark(std::size_t Sum) {
    if (!fOn || Sum >= Phases + 1) return;
    const auto now = std::chrono::steady_clock::now();
    fSums[Sum] += now - fLast;
    fLast = now;
  }
  void Restart() {
    if (fOn) fLast = std::chrono::steady_clock::now();
  }
  void Report() const {
    if (!fOn) return;
    const auto total = std::chrono::steady_clock::now() - fStart;
    const double totalMs = std::chrono::duration<double, std::milli>(total).count();
    KrnLogInfo(Format(fTotalFormat, TimeToLogStr(totalMs / 86400000.0)));
    std::string shares;
    for (std::size_t i = 0; i < Phases; ++i) {
      const double pct =
          totalMs > 0 ? std::chrono::duration<double, std::milli>(fSums[i]).count() * 100 / totalMs : 0;
      if (i > 0) shares += ' ';
      shares += Format("[%d-%d]-%2.2f%%", static_cast<int>(i), static_cast<int>(i + 1), pct);
    }
    KrnLogInfo(shares);
  }

 private:
  bool fOn;
  const char* fTotalFormat;
  std::chrono::steady_clock::time_point fStart = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point fLast = fStart;
  std::array<std::chrono::steady_clock::duration, Phases + 1> fSums{};
};

}  // namespace qardoa::krn
