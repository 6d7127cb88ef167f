// The kernel's data module: one database connection of the kernel with its operations.
#pragma once

#include <atomic>

namespace qardoa::krn {

class TDM_44 {
 public:
  // Receives parameter 586: whether alarms may be passed to the emergency-dispatch
  // service.
  void ppSetEnableReact112(bool Enable);

  bool EnableReact112() const noexcept { return fEnableReact112.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> fEnableReact112{false};
};

}  // namespace qardoa::krn
