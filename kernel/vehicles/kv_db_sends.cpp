#include "kernel/vehicles/kv_db_sends.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: vehicles, maps and miscellaneous database operations
void xSendKVDB(TDM_44&, const TCorraNetMessage& Msg) {
  NotePendingCall("xSendKVDB", {Msg.kod, Msg.len, static_cast<std::int64_t>(Msg.link)});
}

}  // namespace qardoa::krn
