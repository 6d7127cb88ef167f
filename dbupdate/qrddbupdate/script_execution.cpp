#include "dbupdate/qrddbupdate/data_module.h"

namespace qardoa::dbup {

// pending: Single script execution
bool TDM1::TryToExecuteSomeScript(const TConnectionArgs&, const std::string&) { return false; }

}  // namespace qardoa::dbup
