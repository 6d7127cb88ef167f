// The notice that shows a card's cameras in the video clients.
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TDM_44;

// Sends the cameras bound to the card's node (the object's when the card is -1) to the
// video client applications; Flag adds the show-at-once byte.
void ShowCameraInVideoClient(TDM_44& DM, std::int32_t CustId, std::int32_t ObjId,
                             std::int32_t Unused, std::int32_t Flag);

}  // namespace qardoa::krn
