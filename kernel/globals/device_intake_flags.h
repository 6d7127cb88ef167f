// Kernel-wide values of the device-message intake: the throttling flags its handler thread
// raises for the other threads, the mirrors of its queue, and the switches it reads.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/base/date_time.h"

namespace qardoa::krn {

// Set while the device-message queue is long; the state updates and other senders slow down.
extern std::atomic<bool> DevQueueOverloaded;
// Set while the debug notices of raw messages to workstations are held back.
extern std::atomic<bool> ClientNoticesSuppressed;
// Time the handler thread last took a device message.
extern std::atomic<TDateTime> KrnLastDevMsgTime;
// Device messages waiting, as the handler thread last read its queue.
extern std::atomic<std::int32_t> KrnDevMsgQueueCount;
// The handler keeps its throughput figures.
extern std::atomic<bool> KrnDevMsgStatsOn;
// The handler writes its per-minute lines to the "atime_timedev" log.
extern std::atomic<bool> KrnDevMsgTimedLogOn;
// Decoded messages take their ids from the generator CMD_MSG_GEN (else -1).
extern std::atomic<bool> parUseCmdMsgGen;

}  // namespace qardoa::krn
