// Script names of the object cache.
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

// pending: object configuration cache — the scripts load; a test sets the answer.
bool TkrnObjCh::Scripts_GetScriptNameById(std::int32_t ScriptId, std::string& Name) {
  NotePendingCall("Scripts_GetScriptNameById", {ScriptId});
  const TPendingAnswer answer = PendingAnswer("Scripts_GetScriptNameById");
  if (answer.Value == 0) return false;
  Name = answer.Text;
  return true;
}

}  // namespace qardoa::krn
