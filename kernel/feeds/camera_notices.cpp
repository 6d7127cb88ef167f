#include "kernel/feeds/camera_notices.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Database operations: client feeds, persons and imports
void ShowCameraInVideoClient(TDM_44&, std::int32_t CustId, std::int32_t ObjId, std::int32_t,
                             std::int32_t Flag) {
  NotePendingCall("ShowCameraInVideoClient", {CustId, ObjId, Flag});
}

}  // namespace qardoa::krn
