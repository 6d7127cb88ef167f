#include "kernel/dbops/pending_workstation_docs.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Database operations: alarms, reactions and customers
std::string xGetXmlRangesList(TDM_44&) {
  NotePendingCall("xGetXmlRangesList", {});
  return PendingAnswer("xGetXmlRangesList").Text;
}

}  // namespace qardoa::krn
