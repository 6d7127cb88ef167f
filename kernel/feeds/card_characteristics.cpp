#include "kernel/feeds/card_characteristics.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Database operations: client feeds, persons and imports
std::int32_t GetVekra_PACS_Keys(TDM_44&, std::int32_t CustId, TArrPers2&, bool Clear) {
  NotePendingCall("GetVekra_PACS_Keys", {CustId, Clear ? 1 : 0});
  return -1;
}

}  // namespace qardoa::krn
