// The data module's operations on device rows.
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TDM_44;

// The device's run of messages with one code: the count grows when Code equals the device's
// last code and starts again at 1 otherwise; code and count stay with the device's node.
std::int32_t xGetPMCodeCount(TDM_44& DM, std::int32_t DevId, std::int32_t Code);

// Applies a GPRS connection profile to the device; true when applied.
// pending: database operations: alarms, reactions and customers
bool xUpdateDeviceWithNewGPRSProfile(TDM_44& DM, std::int32_t DevId, std::int32_t ProfileId);

}  // namespace qardoa::krn
