// Kernel-wide flags that hold the key-holder log quiet: the three busy flags the equipment
// start raises while it walks the devices, and the switch of that log.
#pragma once

#include <atomic>

namespace qardoa::krn {

// pending: kernel start-up — the equipment start raises and clears these.
extern std::atomic<bool> KrnBusyInitDevices;
extern std::atomic<bool> KrnBusyInitChannels;
extern std::atomic<bool> KrnBusyInitLinks;

// True while any of the three is set.
bool KrnEquipmentBusy() noexcept;

// pending: kernel settings — the switch "XoAndKeys" of group "dolog" sets it.
extern std::atomic<bool> KrnLogXoAndKeys;

}  // namespace qardoa::krn
