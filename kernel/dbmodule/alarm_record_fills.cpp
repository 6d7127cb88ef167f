// The module's full alarm and request records for the workstations' packets.
#include "kernel/dbmodule/data_module.h"
#include "kernel/types/alarm_records.h"
#include "kernel/types/card_state_records.h"
#include "kernel/types/handler_records.h"

namespace qardoa::krn {

// pending: Kernel database module: core and start-up load
bool TDM_44::xFillInFullAlarmRec(const TAlarmRec& AR, TKrnAlarmRec& EAR, const std::string&) {
  EAR.objId = AR.ObjId;
  EAR.custID = AR.CustId;
  EAR.AlarmDate = AR.AlarmDate;
  EAR.AlarmFact = AR.AlarmFact;
  EAR.AlarmStatus = AR.AlarmStatus;
  EAR.Ev_ID = AR.id;
  EAR.MsgId = AR.MsgId;
  EAR.Id_Glass = AR.id_Glass;
  EAR.operaction = static_cast<std::int32_t>(AR.OperActionId);
  return true;
}

// pending: Kernel database module: core and start-up load
bool TDM_44::xFillInFullReqRec(const TOperReqsRec& RR, TReqRecType1& RRE, const std::string&) {
  RRE.id = RR.id;
  RRE.ReqType = RR.ReqType;
  RRE.objId = RR.ObjId;
  RRE.custID = RR.CustId;
  RRE.XO_Id = RR.XO_id;
  RRE.ReqEvCode = RR.ReqEvCode;
  RRE.PIN = RR.PIN;
  RRE.ReqDate = RR.ReqDate;
  RRE.ReqClass = RR.ReqClass;
  RRE.OperActionId = RR.OperActionId;
  RRE.InitialId = RR.InitialId;
  RRE.Tag1 = RR.Tag1;
  RRE.Tag2 = RR.Tag2;
  return true;
}

// pending: Kernel database module: core and start-up load
bool TDM_44::xKrnGetForeignEventsWithGreaterId(std::uint32_t, const std::string&) { return false; }

}  // namespace qardoa::krn
