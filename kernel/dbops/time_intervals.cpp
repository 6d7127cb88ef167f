#include "kernel/dbops/time_intervals.h"

#include <exception>

#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

bool xGetTimeIntervalList(TDM_44& DM, TDateTime YourDate, std::int32_t IdTimeZone, TTimeIntervalList& List) {
  bool result = false;
  try {
    List.clear();
    TkrnTzCache* cache = krnTzCache.load();
    if (cache == nullptr) return false;
    result = cache->GetTimeIntervalList(YourDate, IdTimeZone, List);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetTimeIntervalList"), E.what());
  }
  return result;
}

std::int32_t xGetOPidCardNumZoneIdByCardIdFromDB(TDM_44& DM, std::int32_t CardId, std::int32_t& CardNum,
                                                 std::int32_t& ZoneId, std::int32_t& CardZoneNum) {
  try {
    TkrnCustsCh* custs = kcusts.load();
    // The cache leaves the out values alone for an unknown card or a number of 0 or below.
    if (custs != nullptr) return custs->Get_ObjIdCustNumZoneIdByCustId(CardId, CardNum, ZoneId, CardZoneNum);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetOPidCardNumZoneIdByCardIdFromDB"), E.what());
  }
  return -1;
}

}  // namespace qardoa::krn
