// The conversion of stored Python 2 scripts to Python 3.
// Each names its class, version and description; their changes are not built yet, so
// each run fails before anything is recorded.
#pragma once

#include "dbupdate/qrddbupdate/data_fix_product.h"

namespace qardoa::dbup {

// pending: Python 2 to 3 conversion of stored scripts
inline constexpr TPendingFixClass TScriptsPy2To3{"TScriptsPy2To3", 38005901, "сценариев Python версии 2 -> 3"};

}  // namespace qardoa::dbup
