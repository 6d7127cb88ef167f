#include "dbupdate/qrddbupdate/data_module.h"

namespace qardoa::dbup {

// pending: Update run
bool TDM1::TryToUpdateDB(const TConnectionArgs&, std::int32_t, const std::string&) { return false; }

}  // namespace qardoa::dbup
