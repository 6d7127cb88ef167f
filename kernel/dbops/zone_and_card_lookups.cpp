// Access zones are objects of the configuration tree; card numbers come from the card cache.
#include "kernel/dbops/zone_and_card_lookups.h"

#include "kernel/custcache/customer_cache.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

// pending: database operations: alarms, reactions and customers
std::string GetAZLabelById(TDM_44&, std::int32_t AZId) {
  TkrnObjCh* cache = kc.load();
  return cache != nullptr && AZId > 0 ? cache->Get_LabelByObjId(AZId) : std::string();
}

// pending: database operations: alarms, reactions and customers
std::int32_t xGetCardNumByCardId(std::int32_t CardId, std::int32_t& ZoneNum) {
  ZoneNum = -1;
  TkrnCustsCh* custs = kcusts.load();
  const PKrnCustRec card = custs != nullptr && CardId > 0 ? custs->Get_CustById(CardId) : nullptr;
  if (card == nullptr) return -1;
  ZoneNum = card->CustZoneNum;
  return card->CustNum;
}

}  // namespace qardoa::krn
