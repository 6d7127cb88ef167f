#include "kernel/globals/equipment_busy.h"

namespace qardoa::krn {

std::atomic<bool> KrnBusyInitDevices{false};
std::atomic<bool> KrnBusyInitChannels{false};
std::atomic<bool> KrnBusyInitLinks{false};
std::atomic<bool> KrnLogXoAndKeys{false};

bool KrnEquipmentBusy() noexcept {
  return KrnBusyInitDevices.load() || KrnBusyInitChannels.load() || KrnBusyInitLinks.load();
}

}  // namespace qardoa::krn
