#include "kernel/globals/hardware_flags.h"

namespace qardoa::krn {

std::atomic<bool> KrnHwReinit{false};
std::atomic<std::int32_t> KrnHwReinitObjId{0};
std::atomic<bool> KrnHwOwnBranch{true};
std::atomic<std::int32_t> KrnRavixMsgsFlowing{0};
std::atomic<std::int32_t> KrnRavixMsgCount{0};
std::atomic<bool> KrnReinitBusy{false};
std::atomic<std::int32_t> KrnReinitFromId{-1};

}  // namespace qardoa::krn
