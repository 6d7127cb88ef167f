#include "kernel/feeds/device_text_card.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: database operations: client feeds, persons and imports
std::string xGetDeviceInfo(TDM_44&, std::int32_t DevId, std::int32_t Mode) {
  NotePendingCall("xGetDeviceInfo", {DevId, Mode});
  return PendingAnswer("xGetDeviceInfo").Text;
}

}  // namespace qardoa::krn
