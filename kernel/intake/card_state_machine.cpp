#include "kernel/intake/card_state_machine.h"

#include <exception>
#include <mutex>
#include <utility>

#include "kernel/alarms/sms_notify_thread.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/intake/card_state_cases.h"
#include "kernel/intake/card_state_support.h"
#include "kernel/intake/device_scenarios.h"
#include "kernel/intake/state_updates.h"
#include "kernel/types/message_codes.h"
#include "kernel/types/msg_handler_rec.h"
#include "kernel/types/state_codes.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kCustCaseOpenStateEx = 184;

std::mutex CustNotifyLock;
TCustStateNotify CustNotifyOverride;

void CustNotifyContacts(const TCustStateCall& C) {
  const TKrnMsgHandlerRec& mhr = C.MHR;
  CustStateNotify("CustStatus", mhr.cust_id, mhr.MsgCode, C.GsmAddInfo, mhr.Cust_CurrentXoId, mhr.Cust_CurrentXoNum);
}

bool CustNotifierPresent() {
  {
    const std::lock_guard lock(CustNotifyLock);
    if (CustNotifyOverride) return true;
  }
  return KrnGsmNotify.load() != nullptr;
}

// These codes count only when they changed the card's state.
bool CustChangeCounts(const TCustStateCall& C) {
  switch (C.MHR.MsgCode) {
    case 1: case 2: case 5: case 6: case 15: case 25: case 58: case 297: case 299: case 307: case 309:
      return C.MHR.Cust_Status != C.oldstatus || C.MHR.Cust_StatusEx != C.oldstatusext;
    default:
      return true;
  }
}

bool CustMayNotify(const TCustStateCall& C) {
  const TKrnMsgHandlerRec& mhr = C.MHR;
  if (!C.DoGsmNotify || !CustChangeCounts(C) || !CustNotifierPresent()) return false;
  if (mhr.QueryCmdCode == 4 || mhr.QueryCmdCode == 5 || mhr.QueryCmdCode == 61) return false;
  if (mhr.IsGadgetFormEnabled || mhr.MsgCode == 41) return false;
  if (mhr.MsgCode == 2 && C.oldstatus == 7 && C.oldstatusext == 24) return false;
  if (mhr.MsgCode == 42) return C.oldstatus == 7 && KrnIsLinkFailureAlarm(C.oldstatusext);
  return true;
}

void CustDispatch(TCustStateCall& C) {
  const TCustStateCaseEntry* entry = FindCustStateCase(C.MHR.MsgCode);
  if (entry == nullptr) {
    KrnLogError("", "Missing card Cust_Status handler(pmCode=" + std::to_string(C.MHR.MsgCode) + ")");
    return;
  }
  if (entry->Case != nullptr) entry->Case(C);
}

void CustCommonTail(TCustStateCall& C) {
  TKrnMsgHandlerRec& mhr = C.MHR;
  if (mhr.Cust_StatusEx == 0 && IsBranchCaseOpen(mhr, C.DM)) {
    mhr.Cust_StatusEx = kCustCaseOpenStateEx;
    C.Result = xUpdateCustState2(C.DM, mhr.cust_id, mhr.Cust_Status, mhr.Cust_StatusEx, false, 0, -1, -1, true);
  }
  PushCustStateUpdate(mhr.cust_id, mhr.OP_id, mhr.ShleifId, mhr.Cust_CurrentXoId, 0);
  if (CustMayNotify(C)) {
    try {
      CustNotifyContacts(C);
    } catch (const std::exception& E) {
      KrnLogError("xExamineCustStatus3(AddGsmNotify)", E.what());
    }
  }
  HandOffDeviceScenario(mhr.OP_id, mhr.ShleifId, mhr.cust_id, mhr.ObjState, mhr.ObjStateEx, mhr.ObjStateHw,
                        C.oldstatus, C.oldstatusext, mhr.Cust_Status, mhr.Cust_StatusEx);
}

}  // namespace

void SetCustStateNotify(TCustStateNotify Notify) {
  const std::lock_guard lock(CustNotifyLock);
  CustNotifyOverride = std::move(Notify);
}

void CustStateNotify(const std::string& NameFuncCall, std::int32_t id_cust, std::int32_t pmCode,
                     const std::string& AddInfo, std::int32_t Id_XO, std::int32_t XO_Num) {
  TCustStateNotify notify;
  {
    const std::lock_guard lock(CustNotifyLock);
    notify = CustNotifyOverride;
  }
  if (notify) {
    notify(NameFuncCall, id_cust, pmCode, AddInfo, Id_XO, XO_Num);
    return;
  }
  if (TKrnGsmNotify* notifier = KrnGsmNotify.load())
    notifier->AddGsmNotify(NameFuncCall, id_cust, pmCode, AddInfo, Id_XO, XO_Num, "", "", nullptr);
}

bool xExamineCustStatus3(TKrnMsgHandlerRec& MHR, TDM_44& DM, std::int32_t SkipUnchangedArmEvent) {
  TCustStateCall call(MHR, DM, SkipUnchangedArmEvent != 0);
  try {
    WriteExtMHlTimedLog("------->xExamineCustStatus3(PMCode=" + KrnMsgCodeToStr(MHR.MsgCode) + ")", false);
    call.oldstatus = MHR.Cust_Status;
    call.oldstatusext = MHR.Cust_StatusEx;
    if (MHR.cust_id >= 1) {
      call.DoGsmNotify = true;
      CustDispatch(call);
      CustCommonTail(call);
    }
  } catch (const std::exception& E) {
    KrnLogError("xExamineCustStatus3", E.what());
  }
  WriteExtMHlTimedLog("<-------xExamineCustStatus3", false);
  return call.Result;
}

bool IsAlarmResettable(TKrnMsgHandlerRec& MHR, std::uint32_t AlarmId, std::int32_t& Out, TDM_44& DM) {
  return CanResetBranchAlarm(MHR, AlarmId, Out, DM);
}

void SetSubtype411AlarmState(TKrnMsgHandlerRec& MHR) { ApplyZoneStateOf411(MHR); }

}  // namespace qardoa::krn
