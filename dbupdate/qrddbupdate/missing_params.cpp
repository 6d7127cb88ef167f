#include "dbupdate/qrddbupdate/data_module.h"

namespace qardoa::dbup {

// pending: Missing device parameters and value queries
bool TDM1::TryToAddMissingParam_AllDevices(const TConnectionArgs&, std::int32_t&) { return false; }

// pending: Missing device parameters and value queries
std::int32_t TDM1::TryToExecuteSelectQuery(const TConnectionArgs&, const std::string&) {
  return -1;
}

}  // namespace qardoa::dbup
