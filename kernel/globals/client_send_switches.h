// Kernel settings that the sends to clients read on every call; the kernel start copies
// them from the settings file.
#pragma once

#include <atomic>

namespace qardoa::krn {

// Broadcasts go through the client sender thread.
extern std::atomic<bool> KrnUseCorraSendQueue;
// The visibility-checked broadcasts log every allow and deny decision.
extern std::atomic<bool> KrnDoLogClientAllowing;

}  // namespace qardoa::krn
