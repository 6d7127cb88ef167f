#include "kernel/globals/device_traffic.h"

namespace qardoa::krn {

TKrnFlag KrnDevTrafficPause{false};
std::atomic<std::int32_t> KrnRavixCmdQueueCount{0};

}  // namespace qardoa::krn
