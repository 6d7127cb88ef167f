#include "kernel/globals/kernel_log_calls.h"

#include "framework/system/app_log.h"

namespace qardoa::krn {

std::atomic<bool> KrnOutOfMemory{false};

void KrnLogError(std::string_view Where, std::string_view Text) noexcept {
  try {
    if (TLog* log = TLog::Current()) log->Err(Text, Where);
  } catch (...) {  // the kernel's last resort: nothing is left to report through
  }
  if (Text.find("Out of memory") != std::string_view::npos) {
    KrnOutOfMemory.store(true, std::memory_order_relaxed);
  }
}

void KrnLogInfo(std::string_view Text) noexcept {
  try {
    if (TLog* log = TLog::Current()) log->Info(Text, llRelease);
  } catch (...) {  // the kernel's last resort: nothing is left to report through
  }
}

}  // namespace qardoa::krn
