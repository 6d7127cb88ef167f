#include "kernel/interpreter/message_handler.h"

#include <exception>
#include <string>

#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/device_operations.h"
#include "kernel/dbops/device_state_derivation.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/interpreter/message_catalogue.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/message_codes.h"
#include "kernel/types/state_codes.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kRepeatFilterEvent = 527;
constexpr std::uint32_t kRepeatFilterClass = 0x84400;
constexpr std::int32_t kRepeatFilterPot = 14;
constexpr std::int32_t kUnitCheckFailedEvent = 618;
constexpr std::uint32_t kUnitCheckFailedClass = 0x204400;
constexpr std::int32_t kUnitCheckAwaitedCode = 304;
constexpr std::int32_t kPmCodeRepeatRequest = 2;

// Interpreter calls active on this thread: re-entry chains that restart Depth still end.
thread_local std::int32_t MHNesting = 0;

class TMHNestingGuard {
 public:
  TMHNestingGuard() noexcept { ++MHNesting; }
  ~TMHNestingGuard() { --MHNesting; }
  TMHNestingGuard(const TMHNestingGuard&) = delete;
  TMHNestingGuard& operator=(const TMHNestingGuard&) = delete;
};

void MHTrace(const char* Mark, std::int32_t Code) {
  if (!DevTraceOn.load(std::memory_order_relaxed)) return;
  WriteExtMHlTimedLog(std::string(Mark) + "(pmCode=" + KrnMsgCodeToStr(Code) + ")", false);
}

// Counts the device's run of this code; at the limit raises the repeat alarm (once while
// one stands) and starts the count again. The message is interpreted all the same.
void RunRepeatFilter(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  if (mhr.OP_id < 1) return;
  const std::int32_t n = xGetPMCodeCount(F.DM, mhr.OP_id, mhr.MsgCode);
  if (n < kMHRepeatLimit) return;
  if (!mhr.IsOperatorCmdAnswer &&
      xGetAlarmIdByCustID(F.DM, mhr.cust_id, kRepeatFilterPot) == 0) {
    mhr.EventId = F.DM.xLogEvent(mhr.OP_id, KrnAppObjId.load(), kRepeatFilterEvent, mhr.MsgId,
                                 kRepeatFilterClass, mhr.cust_id, -1,
                                 std::to_string(n) + " : Сработал фильтр повторяющихся сообщений");
    xSmartUpdateAlarmWithStatusTecCode(F.DM, mhr.OP_id, mhr.cust_id, mhr.EventId, kRepeatFilterPot,
                                       mhr.MsgId, kRepeatFilterEvent, 4, "xQardoMessageHandler");
  }
  // The count read was the device's; restarting it (not the card node's) lets the next run
  // be counted from the start.
  xGetPMCodeCount(F.DM, mhr.OP_id, 0);
}

void QueueRepeatCount(const TKrnMsgHandlerRec& MHR) {
  KrnQueueQueryByCode("<ID>" + std::to_string(MHR.OP_id) + "</ID><MSG>" +
                          std::to_string(MHR.MsgCode) + "</MSG><Answer>" +
                          (MHR.IsOperatorCmdAnswer ? "1" : "0") + "</Answer>",
                      kPmCodeRepeatRequest, 0);
}

bool IsUnitCheckMessage(const TKrnMsgHandlerRec& MHR) {
  return MHR.Cust_Status == 2 && MHR.Cust_StatusEx == 87 && !MHR.IsOperatorCmdAnswer &&
         (MHR.MsgCode == 1 || MHR.MsgCode == 2);
}

// A card in the automatic unit check: "armed" passes it, "disarmed" fails it.
void RunUnitCheck(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TkrnCustsCh* custs = kcusts.load();
  if (mhr.cust_num < 1 && custs) {
    std::int32_t zone = mhr.Cust_ZoneNum;
    const std::int32_t num = custs->Get_CustNumById(mhr.cust_id, zone);
    if (num > 0) {
      mhr.cust_num = num;
      mhr.Cust_ZoneNum = zone;
    }
  }
  if (TCockedEventHandler* cocked = KrnCockedEvents.load())
    cocked->DropCockedByAECODECustId2(mhr.cust_id, kUnitCheckAwaitedCode, 0);
  if (mhr.MsgCode == 1) {
    mhr.Cust_StatusEx = 0;
    xUpdateCustState2(F.DM, mhr.cust_id, -1, 0, true, 0, -1, -1, true);
    return;
  }
  const std::int32_t target = mhr.ShleifId > 0 ? mhr.ShleifId : mhr.OP_id;
  mhr.EventCode = kUnitCheckFailedEvent;
  mhr.EventClass = kUnitCheckFailedClass;
  mhr.Cust_Status = 7;
  mhr.Cust_StatusEx = 38;
  mhr.EventId = F.DM.xLogEvent(target, KrnAppObjId.load(), kUnitCheckFailedEvent, mhr.MsgId,
                               kUnitCheckFailedClass, mhr.cust_id, -1, "Авто.проверка УО");
  xSmartUpdateAlarmWithStatusTecCode(F.DM, target, mhr.cust_id, mhr.EventId, 2, mhr.MsgId,
                                     kUnitCheckFailedEvent, 4, "xExamineCustStatus3->pmArmed");
  F.DM.xUpdateDeviceState(target, 7, 38, 2);
  F.DM.xUpdateDeviceState(mhr.OP_id, 7, 38, 2);
  xUpdateCustState2(F.DM, mhr.cust_id, 7, 38, true, 0, -1, -1, true);
  if (KrnLogCustChecker.load()) {
    const std::string num = custs ? custs->Get_CustNumStrById(mhr.cust_id) : std::string();
    WriteToNamedLog("CustChecker",
                    Format("Проверка карточки №%s (Состояние \"%s\") - %s", num, KrnStateToStr(7),
                           " нет соответствия(генерируем тревогу)."),
                    true, 1);
  }
}

// Runs the code's handler. A handler with a name catches its own failures and finishes.
TMHEnd RunHandler(TMHFrame& F, const TMsgCodeEntry& Entry) {
  if (Entry.Name.empty()) return Entry.Handler(F);
  try {
    return Entry.Handler(F);
  } catch (const std::exception& e) {
    KrnLogError("xQardoMessageHandler: " + std::string(Entry.Name), e.what());
    return TMHEnd::Finish;
  }
}

void RunCommonTail(TMHFrame& F) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  QrdCheckSmsNotify(mhr.cust_id, mhr.OP_id, mhr.Cust_Status, mhr.Cust_StatusEx);
  MHTrace("-------xQardoMessageHandler", mhr.MsgCode);
  try {
    if (TkrnObjCh* cache = kc.load()) cache->GetLinksSound_GetAllProfileByEvent(mhr.EventCode, mhr.cust_id);
  } catch (...) {  // the sound entry is a courtesy to the operators; it never fails a message
  }
}

// Steps 2 to 12 of a call and, unless it ends early, the common tail.
void Interpret(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  MHTrace("+++++++xQardoMessageHandler", mhr.MsgCode);
  if (F.Depth >= kMHRecursionLimit || MHNesting > kMHNestingLimit) {
    KrnLogError("xQardoMessageHandler: ОШИБКА! ГЛУБОКАЯ РЕКУРСИЯ !!!",
                Format("pmCode=%d,OP_Id=%d,Cust_Id=%d,PrevPmCode=%d", +mhr.MsgCode, +mhr.OP_id,
                       +mhr.cust_id, F.PrevPmCode));
    return;
  }
  if (mhr.MHExResult == 4) return;
  TkrnObjCh* cache = kc.load();
  PKrnConfigTreeNodeRec2 opNode = nullptr;
  const bool lookedUp = (mhr.OPType < 1 || mhr.OPSubtype < 1) && cache;
  if (lookedUp) {
    opNode = cache->Get_ObjectById(mhr.OP_id, F.DM.thrname);
    if (opNode) {
      mhr.OPType = opNode->objType;
      mhr.OPSubtype = opNode->ObjSubtype;
    }
  }
  if (!IsRepeatFilterExempt(mhr.OPType, mhr.OPSubtype, mhr.MsgCode, F.PrevPmCode)) {
    if (KrnUseStateUpdQueue.load())
      QueueRepeatCount(mhr);
    else
      RunRepeatFilter(F);
  }
  if (mhr.OP_id >= 1 && cache)
    F.DevNode = lookedUp ? opNode : cache->Get_ObjectById(mhr.OP_id, F.DM.thrname);
  if (F.DevNode && UpdateTrelxComDevs(mhr, F.DM)) F.EvUserId = mhr.ComDevId;
  if (mhr.MHExResult == 3) return;
  MHTrace("+++++++Entering handler", mhr.MsgCode);
  F.Code = mhr.MsgCode;
  if (IsUnitCheckMessage(mhr)) {
    RunUnitCheck(F);
  } else {
    const TMsgCodeEntry entry = KrnMsgCodeEntry(mhr.MsgCode);
    if (entry.Handler && RunHandler(F, entry) == TMHEnd::Stop) return;
  }
  RunCommonTail(F);
}

}  // namespace

TReEntryArgs ReEntryArgsFor(const TMHFrame& F) noexcept {
  switch (F.Code) {
    case 2: case 6: case 196: case 197:
      return {2, 0, nullptr};
    case 31:
      return {31, 1, nullptr};
    case 47: case 72: case 77:
      return {0, 0, nullptr};
    case 174: case 175: case 176: case 177: case 189:
      return {F.Code, 0, nullptr};
    case 212:
      return {212, F.Depth, F.ZoneStates};
    case 314: case 315:
      return {14, F.Depth + 1, nullptr};
    default:
      return {F.Code, F.Depth + 1, nullptr};
  }
}

std::int32_t ReEnter(TMHFrame& F, TKrnMsgHandlerRec& Rec, std::int32_t NewCode) {
  const TReEntryArgs args = ReEntryArgsFor(F);
  Rec.MsgCode = NewCode;
  return xQardoMessageHandler(Rec, F.DM, args.PrevPmCode, args.Depth, args.ZoneStates);
}

std::int32_t xQardoMessageHandler(TKrnMsgHandlerRec& MHR, TDM_44& DM, std::int32_t PrevPmCode,
                                  std::int32_t Depth, const TZoneStates* ZoneStates) {
  const TMHNestingGuard nesting;
  TMHFrame frame(DM, MHR, PrevPmCode, Depth, ZoneStates);
  try {
    MHR.CanDropGZAction = true;
    Interpret(frame);
  } catch (const std::exception& e) {
    KrnLogError("xQardoMessageHandler", e.what());
  } catch (...) {
    KrnLogError("xQardoMessageHandler", "unknown exception");
  }
  return frame.Result;
}

}  // namespace qardoa::krn
