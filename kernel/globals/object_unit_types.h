// The display names of slave-device types and the object-unit type check of the answer to
// "Запросить тип УО".
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// pending: kernel base
// The name of a slave-device type; the number in decimal for an unknown one.
std::string KrnSlaveTypeToStr(std::int32_t SlaveType);
// pending: kernel base
// Whether the reported object-unit type matches the configured subtype; Name := the type's
// display name.
bool KrnObjDevTypeCheck(std::int32_t UTSubtype, std::int32_t TypeCode, std::int32_t OPSubtype, std::string& Name);

}  // namespace qardoa::krn
