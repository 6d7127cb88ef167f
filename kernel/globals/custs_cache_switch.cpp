#include "kernel/globals/custs_cache_switch.h"

namespace qardoa::krn {

std::atomic<bool> KrnUseCustsCache{true};

}  // namespace qardoa::krn
