// pending: SMS notification thread
#include "kernel/alarms/gsm_notify.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

std::atomic<TKrnGsmNotify*> KrnGsmNotify{nullptr};

bool TKrnGsmNotify::AddGsmNotify(const std::string& NameFuncCall, std::int32_t id_cust,
                                 std::int32_t pmCode, const std::string&, std::int32_t Id_XO,
                                 std::int32_t XO_Num, const std::string&, const std::string&) {
  NotePendingCall("AddGsmNotify", {id_cust, pmCode, Id_XO, XO_Num}, NameFuncCall);
  return true;
}

}  // namespace qardoa::krn
