#include "kernel/objcache/ravix_autoload_task.h"

#include <string>

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: ravix autoload task
void TRavixAutoloadTask::PutLink(std::int32_t APortId, std::int32_t ACategory, std::int32_t AType,
                                 std::string_view, std::string_view ASender) {
  NotePendingCall("PutLink", {APortId, ACategory, AType}, std::string(ASender));
}

}  // namespace qardoa::krn
