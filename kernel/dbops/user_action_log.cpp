#include "kernel/dbops/user_action_log.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Database operations: alarms, reactions and customers
bool xAddInUserActionLog(TDM_44&, std::int32_t idProg, std::int32_t idUser, std::int32_t idObj,
                         const std::string& compName, const std::string& paramName,
                         const std::string& paramOldValue, const std::string& paramNewValue,
                         const std::string& addInfo) {
  NotePendingCall("xAddInUserActionLog", {idProg, idUser, idObj},
                  compName + "|" + paramName + "|" + paramOldValue + "|" + paramNewValue + "|" + addInfo);
  return true;
}

}  // namespace qardoa::krn
