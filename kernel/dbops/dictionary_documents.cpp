#include "kernel/dbops/dictionary_documents.h"

#include <exception>

#include "framework/base/format.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Database operations: alarms, reactions and customers
std::string xGetXmlTecList(TDM_44&) {
  NotePendingCall("xGetXmlTecList", {});
  return PendingAnswer("xGetXmlTecList").Text;
}

// pending: Database operations: alarms, reactions and customers
std::string xGetXmlPotsList(TDM_44&, std::int32_t Mode) {
  NotePendingCall("xGetXmlPotsList", {Mode});
  return PendingAnswer("xGetXmlPotsList").Text;
}

}  // namespace qardoa::krn
