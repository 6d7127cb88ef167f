// The special comments of update scripts, run before a script and after a whole run.
#include "dbupdate/qrddbupdate/data_module.h"

namespace qardoa::dbup {

// pending: Special commands in update scripts
bool TDM1::ExecuteSpecialCommandBefore(const std::string&) { return true; }

// pending: Special commands in update scripts
void TDM1::ExecuteSpecialCommandAfter() {}

}  // namespace qardoa::dbup
