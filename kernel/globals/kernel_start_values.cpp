#include "kernel/globals/kernel_start_values.h"

namespace qardoa::krn {

std::atomic<std::int32_t> KrnAppObjId{0};
std::atomic<std::int32_t> KrnCompId{0};
std::atomic<std::int32_t> KrnTzAlwaysId{0};
std::atomic<std::int32_t> KrnTzNeverId{0};

std::atomic<std::uint32_t> KrnOptionFlags{0x6F};

std::atomic<bool> KrnUseStateUpdQueue{true};
std::atomic<bool> KrnShowPinInEvent{false};
std::atomic<bool> KrnLogCustChecker{false};
std::atomic<bool> KrnLogAOT{false};

}  // namespace qardoa::krn
