// The module's full event record for the workstations' feeds and histories.
#include "kernel/alarms/event_tape.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/feed_rows.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/event_records.h"

namespace qardoa::krn {

bool TDM_44::xFillInFullEventRec(const TEventRec& ER, TEventFullInfoRecord& EER,
                                 const std::string& PreviosFunction) {
  EER = TEventFullInfoRecord{};
  EER.id = ER.id;
  EER.ID_CUST = ER.cardid;
  EER.CUSTNUM = -1;
  EER.CustZoneNum = -1;
  EER.Date_Time = ER.date_time;
  EER.EV_CLASS = ER.ev_class;  // sign-extended
  EER.CODE = ER.code;
  EER.OBJ_ID = ER.obj_id;
  EER.USER_ID = ER.user_id;
  EER.MSG_ID = ER.msg_id;
  EER.SetADD_INFO(GetEventRecAddInfo(ER));
  EER.ID_XO = ER.XO_id;
  EER.SetCODE_NAME(KrnEventCodeToStr(ER.code, false));
  return xApplyEventClass(EER, PreviosFunction);
}

}  // namespace qardoa::krn
