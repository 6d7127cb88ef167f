#include "kernel/dbops/card_extended_data.h"

#include <map>
#include <mutex>

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

namespace {

struct TCustExtRows {
  std::mutex Lock;
  std::map<std::int32_t, TkrnAnotherCustExt> Rows;
};

TCustExtRows& CustExtRows() {
  static TCustExtRows rows;
  return rows;
}

}  // namespace

// pending: database operations: alarms, reactions and customers
bool xGetAnothercustExtInfo(TDM_44&, std::int32_t Id_Cust, TkrnAnotherCustExt& CustExt) {
  NotePendingCall("xGetAnothercustExtInfo", {Id_Cust});
  std::lock_guard lock(CustExtRows().Lock);
  const auto found = CustExtRows().Rows.find(Id_Cust);
  if (found == CustExtRows().Rows.end()) return false;
  CustExt = found->second;
  return true;
}

void SetPendingCustExt(const TkrnAnotherCustExt& CustExt) {
  std::lock_guard lock(CustExtRows().Lock);
  CustExtRows().Rows[CustExt.ID_CUST] = CustExt;
}

void ClearPendingCustExts() {
  std::lock_guard lock(CustExtRows().Lock);
  CustExtRows().Rows.clear();
}

// pending: database operations: alarms, reactions and customers
bool xGetAnothercustBlobFields(TDM_44&, std::int32_t Id_Cust) {
  NotePendingCall("xGetAnothercustBlobFields", {Id_Cust});
  return true;
}

}  // namespace qardoa::krn
