// The object device a transmitter reports as connected to it, by the transmitter's model.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// The transmitter (objType 156, UtSubtype) reports UoCode: Name gets that device's name,
// and the answer is whether the configured object device (objType 157, OpSubtype) fits
// it. A code without a row leaves Name empty and answers false.
bool UODeviceName(std::int32_t UtSubtype, std::int32_t UoCode, std::int32_t OpSubtype,
                  std::string& Name);

}  // namespace qardoa::krn
