#include "kernel/globals/kernel_clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace qardoa::krn {

namespace {

std::atomic<bool> ManualClock{false};
// Milliseconds since 30 December 1899 of the stopped clock: whole numbers, so that
// advances from several threads add up exactly.
std::atomic<std::int64_t> ManualMs{0};

constexpr double kMsPerDay = 86400000.0;

}  // namespace

TDateTime KrnNow() {
  if (ManualClock.load(std::memory_order_acquire))
    return static_cast<double>(ManualMs.load(std::memory_order_acquire)) / kMsPerDay;
  return Now();
}

void KrnSleep(std::int32_t Ms) {
  if (Ms <= 0) return;
  if (ManualClock.load(std::memory_order_acquire)) {
    ManualMs.fetch_add(Ms, std::memory_order_acq_rel);
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}

void KrnSetManualClock(TDateTime At) {
  ManualMs.store(static_cast<std::int64_t>(At * kMsPerDay + 0.5), std::memory_order_release);
  ManualClock.store(true, std::memory_order_release);
}

void KrnAdvanceClock(std::int64_t Ms) {
  if (ManualClock.load(std::memory_order_acquire)) ManualMs.fetch_add(Ms, std::memory_order_acq_rel);
}

void KrnUseSystemClock() { ManualClock.store(false, std::memory_order_release); }

bool KrnClockIsManual() { return ManualClock.load(std::memory_order_acquire); }

}  // namespace qardoa::krn
