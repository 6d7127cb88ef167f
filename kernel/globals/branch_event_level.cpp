#include "kernel/globals/branch_event_level.h"

namespace qardoa::krn {

std::atomic<std::int32_t> KrnBranchEventLevel{0};

}  // namespace qardoa::krn
