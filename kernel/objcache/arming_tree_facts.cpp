// pending: Object configuration cache — the XML parameter of an object's string and the
// clients' state snapshots note their call and answer what a test set for them.
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/otv_snapshots.h"

namespace qardoa::krn {

std::string TkrnObjCh::Strings_GetStringXMLParamByID(std::int32_t ObjId, const std::string& Name,
                                                     std::int32_t Flag) {
  NotePendingCall("Strings_GetStringXMLParamByID", {ObjId, Flag}, Name);
  return PendingAnswer("Strings_GetStringXMLParamByID").Text;
}

void TkrnOtvSnapshots::UpdateAllRecsByDevId(std::int32_t ObjId, std::int32_t State,
                                            std::int32_t StateEx, std::int32_t StateHw) {
  NotePendingCall("UpdateAllRecsByDevId", {ObjId, State, StateEx, StateHw});
}

}  // namespace qardoa::krn
