#include "kernel/intake/device_message_services.h"

#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

// pending: Device message intake and customer state machine
void KrnMHRToEHR(const TKrnMsgHandlerRec& MHR, TKrnEventHandlerRec& Rec) {
  Rec = TKrnEventHandlerRec{};
  Rec.ComDevId = MHR.ComDevId;
  Rec.ComDevType = MHR.ComDevType;
  Rec.ComDevSubtype = MHR.ComDevSubtype;
  Rec.MKR_MasterId = MHR.MKR_MasterId;
  Rec.MKR_SlaveId = MHR.MKR_SlaveId;
  Rec.PC_id = MHR.PC_id;
  Rec.OK_id = MHR.OK_id;
  Rec.OKType = MHR.OKType;
  Rec.OKSubtype = MHR.OKSubtype;
  Rec.UT_id = MHR.UT_id;
  Rec.UTType = MHR.UTType;
  Rec.UTSubtype = MHR.UTSubtype;
  Rec.QardoType = MHR.QardoType;
  Rec.OP_id = MHR.OP_id;
  Rec.DevId = MHR.OP_id;
  Rec.OPType = MHR.OPType;
  Rec.OPSubtype = MHR.OPSubtype;
  Rec.PIN = MHR.PINCode;
  Rec.cust_id = MHR.cust_id;
  Rec.cust_num = MHR.cust_num;
  Rec.Cust_SecsForCall = MHR.Cust_SecsForCall;
  Rec.Cust_SecsForExit = MHR.Cust_SecsForExit;
  Rec.Cust_TacticId = MHR.Cust_TacticId;
  Rec.Cust_Status = MHR.Cust_Status;
  Rec.Cust_StatusEx = MHR.Cust_StatusEx;
  Rec.Cust_CurrentXoId = MHR.Cust_CurrentXoId;
  Rec.Cust_CurrentXoNum = MHR.Cust_CurrentXoNum;
  Rec.RelNum = MHR.RelNum;
  Rec.zoneId = MHR.zoneId;
  Rec.zoneNum = MHR.zoneNum;
  Rec.ZoneCount = MHR.ZoneCount;
  Rec.Mask = MHR.Mask;
  Rec.SlaveNum = MHR.SlaveNum;
  Rec.SlaveId = MHR.SlaveId;
  Rec.ShleifNum = MHR.ShleifNum;
  Rec.ShleifId = MHR.ShleifId;
  Rec.ShleifCount = MHR.ShleifCount;
  Rec.IsTCShleif = MHR.IsTCShleif;
  Rec.pmCode = MHR.MsgCode;
  Rec.EventCode = MHR.EventCode;
  Rec.EventId = MHR.EventId;
  Rec.EventClass = MHR.EventClass;
  Rec.MsgId = MHR.MsgId;
  Rec.AlarmViewParam = MHR.AlarmViewParam;
  Rec.IsBranchCust = MHR.IsBranchCard;
}

// pending: Device message intake and customer state machine
bool Cmd78_Builder(TKrnEventHandlerRec& Rec) {
  NotePendingCall("Cmd78_Builder", {Rec.OP_id, Rec.cmdCode, Rec.LUID, Rec.SlaveId, Rec.RelNum});
  return PendingAnswer("Cmd78_Builder").Value != 0;
}

// pending: Device message intake and customer state machine
bool KrnDevStoresXo(TKrnMsgHandlerRec& MHR) {
  switch (MHR.QardoType) {
    case 5: case 8: case 14: case 18:
      return true;
    case 24: {
      TkrnObjCh* cache = kc.load();
      const PKrnConfigTreeNodeRec2 unit = cache && MHR.UT_id >= 1 ? cache->Get_ObjectById(MHR.UT_id, "KrnDevStoresXo")
                                                                 : nullptr;
      if (unit && unit->ObjSubtype == 12) {
        MHR.UTSubtype = 12;
        return true;
      }
      break;
    }
    default:
      break;
  }
  switch (MHR.OPSubtype) {
    case 117: case 160: case 405: case 407: case 410: case 420:
      return true;
    default:
      return false;
  }
}

}  // namespace qardoa::krn
