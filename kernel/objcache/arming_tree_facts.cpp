// pending: Object configuration cache — the XML parameter of an object's string notes its
// call and answers what a test set for it.
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

std::string TkrnObjCh::Strings_GetStringXMLParamByID(std::int32_t ObjId, const std::string& Name,
                                                     std::int32_t Flag) {
  NotePendingCall("Strings_GetStringXMLParamByID", {ObjId, Flag}, Name);
  return PendingAnswer("Strings_GetStringXMLParamByID").Text;
}

}  // namespace qardoa::krn
