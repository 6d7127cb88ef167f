// pending: Database operations: alarms, reactions and customers — each body notes its call
// and answers what a test set for it.
#include "kernel/dbops/arming_operations.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

bool xMarkActions(TDM_44&, std::int32_t Action, std::int32_t MarkId, std::int32_t CardId,
                  std::int32_t XoId, const std::string& Text, TDateTime) {
  NotePendingCall("xMarkActions", {Action, MarkId, CardId, XoId}, Text);
  return true;
}

}  // namespace qardoa::krn
