// The user-action log: one row per change a user or the kernel made to an object.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// Adds a user-action row; true when written.
// pending: Database operations: alarms, reactions and customers
bool xAddInUserActionLog(TDM_44& DM, std::int32_t idProg, std::int32_t idUser, std::int32_t idObj,
                         const std::string& compName, const std::string& paramName,
                         const std::string& paramOldValue, const std::string& paramNewValue,
                         const std::string& addInfo);

}  // namespace qardoa::krn
