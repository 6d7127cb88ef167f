#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: device parameter dictionary
std::string TDM_44::GetParLabelByNumAndObjId(std::int32_t ID_OBJ, std::int32_t ParamNumber) {
  NotePendingCall("GetParLabelByNumAndObjId", {ID_OBJ, ParamNumber});
  return PendingAnswer("GetParLabelByNumAndObjId").Text;
}

}  // namespace qardoa::krn
