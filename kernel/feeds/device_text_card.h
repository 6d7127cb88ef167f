// The plain text card of a device that operators and the network-device intake receive.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// pending: database operations: client feeds, persons and imports
// The lines "ПРИБОР: …", "NAME: …", … of device DevId (Mode bit 0: the model name
// transliterated); empty when the device has no node. Records its call and answers the
// text a test set.
std::string xGetDeviceInfo(TDM_44& DM, std::int32_t DevId, std::int32_t Mode);

}  // namespace qardoa::krn
