#include "kernel/vehicles/kv_database_file.h"

#include <cstdint>
#include <cstring>

#include "kernel/globals/pending_calls.h"
#include "kernel/types/corra_messages.h"

namespace qardoa::krn {

// pending: vehicles, maps and miscellaneous database operations
void xSendKVDB(TDM_44&, const TCorraNetMessage& Msg) {
  std::int32_t id = -1;
  if (Msg.len >= 4) std::memcpy(&id, Msg.buffer, 4);
  NotePendingCall("xSendKVDB", {id, Msg.len, static_cast<std::int64_t>(Msg.link), Msg.kod});
}

}  // namespace qardoa::krn
