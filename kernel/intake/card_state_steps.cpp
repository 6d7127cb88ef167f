#include "kernel/intake/card_state_steps.h"

#include <mutex>
#include <utility>

#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/card_state_support.h"
#include "kernel/transport/client_notices.h"

namespace qardoa::krn {
namespace {

std::mutex ActionResultLock;
TCardActionResult ActionResultOverride;

}  // namespace


bool CardInAlarm(std::int32_t Status) noexcept { return Status == 7 || (Status >= 20 && Status <= 38); }

std::int32_t LoopObject(const TKrnMsgHandlerRec& MHR) noexcept {
  return MHR.ShleifId > 0 ? MHR.ShleifId : MHR.OP_id;
}

std::int32_t LoopOrSlaveObject(const TKrnMsgHandlerRec& MHR) noexcept {
  if (MHR.ShleifId > 0) return MHR.ShleifId;
  return MHR.SlaveId > 0 ? MHR.SlaveId : MHR.OP_id;
}

std::int32_t ZoneLoopObject(const TKrnMsgHandlerRec& MHR) noexcept {
  return MHR.ShleifId > 0 && MHR.ZoneCount >= 2 ? MHR.ShleifId : MHR.OP_id;
}

TCockedEventHandler* CardAwaitedEvents() noexcept { return KrnCockedEvents.load(); }

void LogAlways(TCustStateCall& C, std::int32_t Obj, const std::string& Text, std::int32_t XoId) {
  TKrnMsgHandlerRec& m = C.MHR;
  m.EventId = C.DM.xLogEvent(Obj, EventSourceId(m), m.EventCode, m.MsgId, m.EventClass, m.cust_id, XoId, Text);
  ++m.LoggedEventCount;
  m.SmartUpdateAlarmIsPresent = false;
}

void LogOnce(TCustStateCall& C, std::int32_t Obj, const std::string& Text, std::int32_t XoId) {
  if (C.MHR.EventId == 0) LogAlways(C, Obj, Text, XoId);
}

void UpdateCardAlarm(TCustStateCall& C, std::int32_t Obj, std::int32_t Pot, std::int32_t View, std::string_view Tag,
                     std::int32_t MsgId) {
  const TKrnMsgHandlerRec& m = C.MHR;
  const std::string caller = Tag.empty() ? std::string() : "xExamineCustStatus3->" + std::string(Tag);
  xSmartUpdateAlarmWithStatusTecCode(C.DM, Obj, m.cust_id, m.EventId, Pot, MsgId, m.EventCode, View, caller);
}

void UpdateCardAlarm(TCustStateCall& C, std::int32_t Obj, std::int32_t Pot, std::int32_t View, std::string_view Tag) {
  UpdateCardAlarm(C, Obj, Pot, View, Tag, C.MHR.MsgId);
}

void AlarmInPot(TCustStateCall& C, std::int32_t Obj, std::int32_t Pot, std::string_view Tag) {
  UpdateCardAlarm(C, Obj, Pot, C.MHR.AlarmViewParam, Tag);
}

void WriteCardState(TCustStateCall& C, bool Notice, std::int32_t Tag) {
  TKrnMsgHandlerRec& m = C.MHR;
  m.Cust_StatusUpdated = KrnNow();
  C.Result = xUpdateCustState2(C.DM, m.cust_id, m.Cust_Status, m.Cust_StatusEx, Notice, Tag, -1, -1, true);
}

void WriteCardStateAs(TCustStateCall& C, std::int32_t State, std::int32_t StateEx, bool Notice) {
  C.Result = xUpdateCustState2(C.DM, C.MHR.cust_id, State, StateEx, Notice, 0, -1, -1, true);
}

void WriteCardStateWithXo(TCustStateCall& C, std::int32_t CardId, bool Notice, bool DoDropAlarmReact) {
  const TKrnMsgHandlerRec& m = C.MHR;
  C.Result = xUpdateCustState2_1(C.DM, CardId, m.Cust_Status, m.Cust_StatusEx, m.Cust_CurrentXoId, Notice,
                                 DoDropAlarmReact);
}

void GsmNotice(TCustStateCall& C, const std::string& Name, std::int32_t Code) {
  GsmNotice(C, Name, Code, C.MHR.Cust_CurrentXoId, C.MHR.Cust_CurrentXoNum);
}

void GsmNotice(TCustStateCall& C, const std::string& Name, std::int32_t Code, std::int32_t XoId,
               std::int32_t XoNum) {
  CustStateNotify(Name, C.MHR.cust_id, Code, "", XoId, XoNum);
  C.DoGsmNotify = false;
}

void ActionResult(TCustStateCall& C, std::int32_t Status, std::int32_t StatusEx, bool Good,
                  const std::string& Param1) {
  TCardActionResult sink;
  {
    const std::lock_guard lock(ActionResultLock);
    sink = ActionResultOverride;
  }
  if (sink) {
    sink(C.MHR.cust_id, Status, StatusEx, Good, Param1);
    return;
  }
  SendActionResultToClients(C.MHR.cust_id, Status, StatusEx, Good, "", Param1, -1, 0, 0);
}

void SetCardActionResultSink(TCardActionResult Sink) {
  const std::lock_guard lock(ActionResultLock);
  ActionResultOverride = std::move(Sink);
}

}  // namespace qardoa::krn
