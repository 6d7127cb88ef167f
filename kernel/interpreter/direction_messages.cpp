// Codes 142 to 145, 150 and 200 to 203: the transmission path rather than an object — a
// retransmitter's case, a direction switched on or off, an empty message, messages from a
// direction that is not configured or of a wrong length, and messages of unknown source.
#include <cstdint>
#include <string>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "framework/database/firebird_client.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/client_notices.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kOperatorAnswerEvent = 1280;

void WriteEvent(TMHFrame& F) { xLogMHREvent(F, F.MHR, F.EvText, F.DM, false, 0); }

std::uint8_t DirectionNumber(const TKrnMsgHandlerRec& MHR) { return AerCodeValue(MHR) & 0xFF; }

// Sets or clears the device's branch-disabled bit; the whole new flag word.
std::int16_t SwitchBranch(TkrnObjCh& Cache, std::int32_t DeviceId, bool Disabled) {
  const SyncReadGuard guard(Cache.Store().Lock());
  const PKrnConfigTreeNodeRec2 node = Cache.iGet_ObjectById(DeviceId);
  if (node == nullptr) return 0;
  std::int16_t word = NodeLoad(node->isActive);
  KrnSetObjBranchDisabled(word, Disabled);
  NodeStore(node->isActive, word);
  return word;
}

// The flag word goes to the object row as bound values, through the request thread when
// device-state work runs there.
void StoreFlagWord(TDM_44& DM, std::int32_t DeviceId, std::int16_t Word, const char* Caller) {
  if (KrnUseStateUpdQueue.load()) {
    KrnQueueQuery("update objects set IsActive=? where Id=?", {TFbValue(Word), TFbValue(DeviceId)});
    return;
  }
  if (!DM.UpdObjectByObjId(DeviceId, {{"ISACTIVE", TFbValue(Word)}}))
    KrnLogError(Caller, Format("update objects set IsActive=%d where Id=%d", Word, DeviceId));
}

// Codes 144 and 145.
TMHEnd BranchSwitched(TMHFrame& F, bool Disabled) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const char* caller = Disabled ? "pmBranchDisabled" : "pmBranchEnabled";
  if (TCockedEventHandler* cocked = KrnCockedEvents.load())
    cocked->DropCockedByAECODECustId2(mhr.cust_id, kOperatorAnswerEvent, 0);
  mhr.EventClass = 0x42000;
  mhr.EventCode = Disabled ? 155 : 154;
  mhr.MHResult |= 0x30000;
  WriteEvent(F);
  std::int32_t card = mhr.cust_id;
  TkrnObjCh* cache = kc.load();
  TKrnConfigTreeNodeRec2 copy;
  if (cache != nullptr && cache->Get_ObjectById2(mhr.OP_id, &copy, caller)) {
    copy.isActive = SwitchBranch(*cache, mhr.OP_id, Disabled);
    StoreFlagWord(F.DM, mhr.OP_id, copy.isActive, caller);
    SendBufferDataToClients2(&copy, static_cast<std::int32_t>(sizeof copy), kObjectModifyCode);
    if (Disabled) card = copy.cust_id;
  }
  SendActionResultToClients(card, 0, 0, true, "", KrnEventCodeToStr(mhr.EventCode), -1, 0, 0);
  if (Disabled) {
    if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->DropCockedEventByCustId2(card);
  }
  return TMHEnd::Finish;
}

// Codes 200 to 202: the event falls on the receiving equipment, never on a device.
TMHEnd BranchMessageRefused(TMHFrame& F, std::int32_t EventCode) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x44000;
  mhr.EventCode = EventCode;
  mhr.OP_id = -1;
  mhr.cust_id = -1;
  F.EvText = Format("Напр#%d", DirectionNumber(mhr));
  WriteEvent(F);
  xExamineCustStatus3(mhr, F.DM, 0);
  return TMHEnd::Finish;
}

TMHEnd RetrCase(TMHFrame& F, std::int32_t EventCode) {
  F.MHR.EventClass = 0x42000;
  F.MHR.EventCode = EventCode;
  WriteEvent(F);
  return TMHEnd::Finish;
}

}  // namespace

// Code 142.
TMHEnd pmRetrCaseOpened(TMHFrame& F) { return RetrCase(F, 653); }
// Code 143.
TMHEnd pmRetrCaseClosed(TMHFrame& F) { return RetrCase(F, 654); }
// Code 144.
TMHEnd pmBranchEnabled(TMHFrame& F) { return BranchSwitched(F, false); }
// Code 145.
TMHEnd pmBranchDisabled(TMHFrame& F) { return BranchSwitched(F, true); }

// Code 150.
TMHEnd pmEmptyMesssage(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x40000;
  mhr.EventCode = mhr.IsOperatorCmdAnswer ? 486 : 287;
  if (CheckUnknownZone(mhr, F.DM, false, false)) return TMHEnd::Stop;
  F.EvText.clear();
  WriteEvent(F);
  return TMHEnd::Finish;
}

// Codes 200, 201 and 202.
TMHEnd pmNotConfiguredBranch(TMHFrame& F) { return BranchMessageRefused(F, 665); }
TMHEnd pmBranchWrongLengthMessage(TMHFrame& F) { return BranchMessageRefused(F, 666); }
TMHEnd pmRetrWrongLengthMessage(TMHFrame& F) { return BranchMessageRefused(F, 667); }

// Code 203.
TMHEnd pmUnknownMessageSource(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x42000;
  const std::uint8_t source = DirectionNumber(mhr);
  if (mhr.EventCode >= 1) {
    F.EvText = KrnEventCodeToStr(mhr.EventCode);
    if (source != 0) F.EvText += "(#" + std::to_string(source) + ")";
  } else if (source != 0) {
    F.EvText = "#" + std::to_string(source);
  }
  mhr.EventCode = 736;
  if (mhr.cust_id < 1) {
    const std::int32_t id = mhr.ShleifId >= 1 ? mhr.ShleifId : mhr.SlaveId >= 1 ? mhr.SlaveId : mhr.OP_id;
    if (const PKrnConfigTreeNodeRec2 node = FrameNode(F, id)) mhr.cust_id = NodeLoad(node->cust_id);
  }
  WriteEvent(F);
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
