#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {

// pending: Kernel database module: core and start-up load
void TDM_44::ppSetEnableReact112(bool Enable) {
  fEnableReact112.store(Enable, std::memory_order_relaxed);
}

}  // namespace qardoa::krn
