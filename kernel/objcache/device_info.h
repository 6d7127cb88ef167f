// The device, zone and card part of a message record filled from the object cache.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

// Fills MHR from the object DevId (else the object of card custId); false when neither is
// cached. pending: object configuration cache
bool GetDeviceInfo(std::int32_t DevId, std::int32_t custId, TKrnMsgHandlerRec& MHR, std::string_view ThreadName);

}  // namespace qardoa::krn
