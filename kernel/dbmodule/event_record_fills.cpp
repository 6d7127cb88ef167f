// The module's full event record for the workstations' feeds and histories.
#include "kernel/alarms/event_tape.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/event_records.h"

namespace qardoa::krn {

// pending: Kernel database module: core and start-up load
bool TDM_44::xFillInFullEventRec(const TEventRec& ER, TEventFullInfoRecord& EER,
                                 const std::string& PreviosFunction) {
  try {
    EER.id = ER.id;
    EER.ID_CUST = ER.cardid;
    EER.CUSTNUM = -1;
    EER.CustZoneNum = -1;
    EER.Date_Time = ER.date_time;
    EER.EV_CLASS = ER.ev_class;
    EER.CODE = ER.code;
    EER.SetCODE_NAME(KrnEventCodeToStr(ER.code, false));
    EER.OBJ_ID = ER.obj_id;
    EER.USER_ID = ER.user_id;
    EER.MSG_ID = ER.msg_id;
    EER.SetADD_INFO(ER.fADD_INFO.Get());
    EER.ID_XO = ER.XO_id;
    return true;
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") xFillInFullEventRec(Id=" + std::to_string(ER.id) +
                    ",CId=" + std::to_string(ER.cardid) + ",Code=" + std::to_string(ER.code) +
                    ",ObjId=" + std::to_string(ER.obj_id) + ")",
                std::string("  Ошибка:\"") + E.what() + "\"\r\nВызовы:" + PreviosFunction);
    return false;
  }
}

}  // namespace qardoa::krn
