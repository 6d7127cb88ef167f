// Small card and access-zone lookups the data module's record fill-ins and the command
// hand-over ask for.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {

// The label of an access zone; empty when the zone is unknown.
// pending: database operations: alarms, reactions and customers
std::string GetAZLabelById(TDM_44& DM, std::int32_t AZId);
// The card's number, and its zone number into ZoneNum; both -1 for an unknown card.
// pending: database operations: alarms, reactions and customers
std::int32_t xGetCardNumByCardId(std::int32_t CardId, std::int32_t& ZoneNum);

}  // namespace qardoa::krn
