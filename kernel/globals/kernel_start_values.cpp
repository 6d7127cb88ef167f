#include "kernel/globals/kernel_start_values.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {

std::atomic<std::int32_t> KrnAppObjId{0};
std::atomic<std::int32_t> KrnCompId{0};
std::atomic<std::int32_t> KrnTzAlwaysId{0};
std::atomic<std::int32_t> KrnTzNeverId{0};

std::atomic<std::uint32_t> KrnOptionFlags{0x6F};

std::atomic<bool> KrnUseStateUpdQueue{true};
std::atomic<bool> KrnShowPinInEvent{false};
std::atomic<std::int32_t> KrnPultId{0};
std::atomic<bool> KrnLogCustChecker{false};
std::atomic<bool> KrnLogAOT{false};
std::atomic<bool> KrnFindXoByPinInAllCusts{false};
std::atomic<std::int32_t> DefaultT2ADelay{120};
std::atomic<std::int64_t> KrnBlackListedKeyCode{0};

bool KrnIsBlackListedKey(std::int64_t Code) noexcept {
  const std::int64_t listed = KrnBlackListedKeyCode.load();
  return listed != 0 && Code == listed;
}
std::atomic<bool> KrnEnableTimeSync{true};
std::atomic<std::uint32_t> KrnPinTransportKey[4] = {};

namespace {

std::mutex DefaultTrackerPinLock;
std::string DefaultTrackerPin = "7095";

}  // namespace

std::string KrnDefaultTrackerPIN() {
  const std::lock_guard lock(DefaultTrackerPinLock);
  return DefaultTrackerPin;
}

void SetKrnDefaultTrackerPIN(std::string Pin) {
  const std::lock_guard lock(DefaultTrackerPinLock);
  DefaultTrackerPin = std::move(Pin);
}

}  // namespace qardoa::krn
