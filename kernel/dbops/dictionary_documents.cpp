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

// pending: Database operations: alarms, reactions and customers
bool xLoadPlanById(TDM_44& DM, std::int32_t Id, std::vector<std::uint8_t>& Image) {
  Image.clear();
  bool loaded = false;
  try {
    if (!DM.StartTransaction(DM.xROQuery3)) return false;
    DM.Exec_Query(DM.xROQuery3, Format("select PLAN2D from PLANS where ID_PLAN=%d", Id), true, false);
    if (!DM.xROQuery3.Eof() && !DM.xROQuery3.Field(0).IsNull()) {
      const std::string bytes = DM.xROQuery3.Field(0).AsBytes();
      Image.assign(bytes.begin(), bytes.end());
      loaded = !Image.empty();
    }
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + DM.thrname + ") Функция(TDM_44.xLoadPlanById)", E.what());
    loaded = false;
    Image.clear();
  }
  DM.CommitTransaction(DM.xROQuery3);
  return loaded;
}

}  // namespace qardoa::krn
