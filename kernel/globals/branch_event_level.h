// The level of the channel and direction failure events: 0 none, 1 the event, 2 and above
// the event with its text.
#pragma once

#include <atomic>
#include <cstdint>

namespace qardoa::krn {

// pending: kernel start-up, configuration and thread base (the settings load fills it)
extern std::atomic<std::int32_t> KrnBranchEventLevel;

}  // namespace qardoa::krn
