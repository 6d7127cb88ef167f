#include "kernel/feeds/vekra_key_table.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: database operations: client feeds, persons and imports
std::int32_t GetAllVekraKeys(TDM_44&, std::int32_t DevId, TVekraKeys&, std::uint32_t&, TVekraKeyAdds&) {
  NotePendingCall("GetAllVekraKeys", {DevId});
  return static_cast<std::int32_t>(PendingAnswer("GetAllVekraKeys", -1).Value);
}

}  // namespace qardoa::krn
