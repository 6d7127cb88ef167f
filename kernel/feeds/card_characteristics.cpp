#include "kernel/feeds/card_characteristics.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Database operations: client feeds, persons and imports
std::int32_t GetVekra_PACS_Keys(TDM_44&, std::int32_t CustId, TArrPers2&, bool Clear) {
  NotePendingCall("GetVekra_PACS_Keys", {CustId, Clear ? 1 : 0});
  return -1;
}

// pending: Database operations: client feeds, persons and imports
std::string xGetXKA(TDM_44&, std::int32_t Id_Cust, const std::string& Xos) {
  NotePendingCall("xGetXKA", {Id_Cust}, Xos);
  return "<Характеристика></Характеристика>";
}

}  // namespace qardoa::krn
