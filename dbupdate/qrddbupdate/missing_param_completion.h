// The completion of device parameters that the templates grew.
// Each names its class, version and description; their changes are not built yet, so
// each run fails before anything is recorded.
#pragma once

#include "dbupdate/qrddbupdate/data_fix_product.h"

namespace qardoa::dbup {

// pending: Missing device parameter completion
inline constexpr TPendingFixClass TFixSetAllParam{"TFixSetAllParam", 371999, "базы для добавления отсутствующих параметров у всех устройств"};

}  // namespace qardoa::dbup
