// The module's full event record for the workstations' feeds and histories.
#include "kernel/alarms/event_tape.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/feed_rows.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/event_records.h"

namespace qardoa::krn {

std::optional<TEventRec> TDM_44::xGetEventRecById(std::uint32_t eventId,
                                                  const std::string& PreviosFunction) {
  TkrnLocalEventsTable* tape = LocalEventsTable();
  if (tape != nullptr) {
    if (auto held = tape->GetEventById(eventId)) return held;
  }
  if (!StartTransaction(xROQuery)) return std::nullopt;
  TEventRec er{};
  try {
    Exec_Query(xROQuery, "select * from events where id=" + std::to_string(eventId), false, false);
    if (!xROQuery.Eof()) er = EventRecFromRow(xROQuery);
  } catch (const std::exception& E) {
    LogChainError("xGetEventRecById", E, PreviosFunction);
  }
  CommitTransaction(xROQuery);
  if (er.id == 0) return std::nullopt;
  if (tape == nullptr) return er;
  TEventRec stored{};
  if (tape->AddEvent(er, &stored) < 1) return std::nullopt;
  return stored;
}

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
