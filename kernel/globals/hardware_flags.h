// Kernel-wide values of the equipment walks and the device message pump.
#pragma once

#include <atomic>
#include <cstdint>

namespace qardoa::krn {

// True while a walk runs; KrnHwReinitObjId is -1 for a whole walk, else the one node's id.
// The pump holds while a whole walk runs.
extern std::atomic<bool> KrnHwReinit;
extern std::atomic<std::int32_t> KrnHwReinitObjId;
// The computer branch being walked is this kernel's own equipment.
extern std::atomic<bool> KrnHwOwnBranch;
// 1 after the pump's last read found a message, 0 when the library had none.
extern std::atomic<std::int32_t> KrnRavixMsgsFlowing;
// Messages waiting in the device library, as the pump last read it.
extern std::atomic<std::int32_t> KrnRavixMsgCount;
// Set while the data-change applier re-initialises the branch that starts at
// KrnReinitFromId (-1 when none); the id is reset before the flag is cleared.
extern std::atomic<bool> KrnReinitBusy;
extern std::atomic<std::int32_t> KrnReinitFromId;

}  // namespace qardoa::krn
