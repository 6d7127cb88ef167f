#include "kernel/globals/device_intake_flags.h"

namespace qardoa::krn {

std::atomic<bool> DevQueueOverloaded{false};
std::atomic<bool> ClientNoticesSuppressed{false};
std::atomic<TDateTime> KrnLastDevMsgTime{0};
std::atomic<std::int32_t> KrnDevMsgQueueCount{0};
std::atomic<bool> KrnDevMsgStatsOn{false};
std::atomic<bool> KrnDevMsgTimedLogOn{false};
std::atomic<bool> parUseCmdMsgGen{false};

}  // namespace qardoa::krn
