#include "kernel/hardware/hardware_logs.h"

#include <mutex>
#include <utility>

#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

namespace {

std::mutex HwLogLinesLock;
std::vector<THwLogLine> HwLogLines;

}  // namespace

// pending: hardware start-up
void HW_WriteLogs(std::int32_t ObjId, std::int32_t EventCode, std::int32_t EventClass,
                  const std::string& Text) {
  KrnLogInfo(Text);
  std::lock_guard lock(HwLogLinesLock);
  HwLogLines.push_back({ObjId, EventCode, EventClass, Text});
}

std::vector<THwLogLine> TakeHwLogLines() {
  std::lock_guard lock(HwLogLinesLock);
  return std::exchange(HwLogLines, {});
}

}  // namespace qardoa::krn
