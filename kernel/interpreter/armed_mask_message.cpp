// Code 18: the armed-mask branch of the interpreter.
#include "kernel/interpreter/armed_mask_message.h"

#include <array>
#include <cstddef>
#include <string>

#include "kernel/commands/cocked_events.h"
#include "kernel/commands/command_builder.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/arming_operations.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kMaskDeviceType = 157;
constexpr std::int32_t kMaskLoopType = 162;
constexpr std::int32_t kMaskPrevPmCode = 18;
constexpr std::int32_t kZonePollCommand = 5;
constexpr std::int32_t kAutoPollCommand = 61;
constexpr std::int32_t kMaxSlaves = 8;

bool IsMasterSubtype(std::int32_t Subtype) {
  switch (Subtype) {
    case 300: case 301: case 302: case 304: case 310: case 311: case 315: case 316: case 317: case 350: case 351:
      return true;
    default:
      return false;
  }
}

// Awaited commands that make the mask an answer to the operator.
bool IsPollingCommand(std::int32_t Cmd) {
  return Cmd == 4 || Cmd == 5 || Cmd == 61 || Cmd == 199 || Cmd == 204 || Cmd == 205;
}

std::int32_t ReEnterCopy(TMHFrame& F, TKrnMsgHandlerRec& Copy, std::int32_t Code, std::int32_t PrevPmCode) {
  Copy.MsgCode = Code;
  F.Result = xQardoMessageHandler(Copy, F.DM, PrevPmCode, F.Depth + 1, nullptr);
  return F.Result;
}

void CardAndZoneFields(TMHFrame& F, TKrnMsgHandlerRec& Copy) {
  F.DM.xGetCustInfo2(Copy);
  if (TkrnObjCh* cache = kc.load()) cache->Get_ZoneInfo(Copy);
}

// The zone poll that follows a loop or slave left unarmed.
void SendZonePoll(TMHFrame& F, std::int32_t CardId, std::int32_t ObjId, std::uint32_t Mask) {
  F.DM.CurrentXoId = -1;
  KrnBuildAndRunCommand(CardId, ObjId, kZonePollCommand, F.DM, 0, static_cast<std::int32_t>(Mask), 0, 0, {}, true);
}

// Step 2: an empty mask answering the automatic poll raises the armed zones' alarms.
void EmptyPollAnswer(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  if (mhr.EventCode == 0) mhr.EventCode = 490;
  if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->DropCockedEventById_DevAndAeCode(mhr.OP_id, 2, -1);
  if (!IsDevWithoutSpecialProtocol(mhr.OPType, mhr.OPSubtype) && !IsDevSubtype300to317(mhr.OPType, mhr.OPSubtype, true))
    xSetAlarmOnArmedZones(F.DM, mhr, 0, 0);
}

// The code of a loop whose bit is clear, and whether a zone poll follows it.
std::int32_t UnarmedLoopCode(TMHFrame& F, TKrnMsgHandlerRec& Copy, PKrnConfigTreeNodeRec2 Loop) {
  if (Copy.OPType == kMaskDeviceType && Copy.OPSubtype == 3 && Copy.IsShifted &&
      xIsExistingAlarmByCustId(F.DM, Copy.cust_id, KrnPotNumToMask(2), 0))
    return 195;
  Copy.IsTCShleif = KrnIsRoundTheClockLoop(Loop->objType, Loop->ObjSubtype, false, false);
  return Copy.IsTCShleif ? 15 : 2;
}

bool PollAfterLoop(const TKrnMsgHandlerRec& Copy) {
  const bool armed = Copy.Cust_Status == 2 && Copy.Cust_StatusEx != 6 && Copy.Cust_StatusEx != 50;
  return parCheckResetOnArmMask.load() && (armed || Copy.Cust_Status == 0 || Copy.Cust_Status == 7);
}

// Step 5: one re-entry per armable loop of the device and of its sub-devices.
void ArmedMaskLoops(TMHFrame& F, bool Polled) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TkrnObjCh* cache = kc.load();
  if (!cache) return;
  Tabc list = cache->Get_ChildsIdsByObjID_WithCustsOnly(mhr.OP_id, F.DM.thrname, false);
  TKrnMsgHandlerRec& copy = F.Spare;
  copy = mhr;
  copy.Mask = 0;
  copy.IsBranchCard = false;
  copy.Cust_CurrentXoId = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    copy.EventId = 0;
    copy.QueryCmdCode = mhr.QueryCmdCode;
    copy.IsOperatorCmdAnswer = mhr.IsOperatorCmdAnswer;
    copy.ShleifNum = 0;
    const PKrnConfigTreeNodeRec2 node = FrameNode(F, list[i]);
    if (!node || !KrnObjIsActive(NodeLoad(node->isActive))) continue;
    if (node->objType == kMaskDeviceType && node->ObjSubtype == 3) {
      const Tabc inner = cache->Get_ChildsIdsByObjID_WithCustsOnly(node->id, F.DM.thrname, false);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, inner.begin(), inner.end());
      continue;
    }
    // A loop of a sub-device answers for that sub-device; one of the device itself for the
    // device, also when it follows a sub-device's loops in the list.
    const PKrnConfigTreeNodeRec2 owner = node->parID == mhr.OP_id ? nullptr : FrameNode(F, node->parID);
    const bool shifted = owner && owner->objType == kMaskDeviceType && owner->ObjSubtype == 3;
    copy.IsShifted = shifted || mhr.IsShifted;
    copy.OPSubtype = shifted ? 3 : mhr.OPSubtype;
    copy.OP_id = shifted ? owner->id : mhr.OP_id;
    const std::uint32_t bit = ArmedMaskLoopBit(node->LA, copy.IsShifted);
    if (bit == 0 || node->objType != kMaskLoopType || !IsStateBitInTable(node->ObjSubtype, true)) continue;
    copy.ShleifNum = node->LA;
    copy.ShleifId = node->id;
    copy.cust_id = node->cust_id;
    copy.zoneId = node->ZONE_ID;
    CardAndZoneFields(F, copy);
    if ((mhr.Mask & bit) != 0) {
      ReEnterCopy(F, copy, 1, kMaskPrevPmCode);
    } else {
      const std::int32_t code = UnarmedLoopCode(F, copy, node);
      const bool poll = PollAfterLoop(copy);
      ReEnterCopy(F, copy, code, kMaskPrevPmCode);
      if (mhr.QardoType != 21 && poll) SendZonePoll(F, copy.cust_id, copy.ShleifId, copy.Mask);
    }
    if (Polled && copy.ShleifNum == 1)
      SendActionResultToClients(copy.cust_id, copy.Cust_Status, copy.Cust_StatusEx, true, {}, {}, -1, 0, 0);
  }
}

// Step 6: one re-entry per slave 1 to 8 of the master.
void ArmedMaskSlaves(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TkrnObjCh* cache = kc.load();
  if (!cache) return;
  TKrnMsgHandlerRec& copy = F.Spare;
  copy = mhr;
  copy.IsBranchCard = false;
  copy.Mask = 0;
  for (std::int32_t n = 1; n <= kMaxSlaves; ++n) {
    copy.SlaveNum = n;
    copy.OP_id = cache->Get_ChildByLa(mhr.Master_id, n - 1, F.DM.thrname);
    if (copy.OP_id < 1) continue;
    copy.SlaveId = copy.OP_id;
    const PKrnConfigTreeNodeRec2 slave = FrameNode(F, copy.OP_id);
    if (slave) {
      copy.zoneId = slave->ZONE_ID;
      copy.cust_id = slave->cust_id;
      F.DM.xGetCustInfo2(copy);
    } else {
      copy.zoneId = -1;
    }
    const std::uint32_t bit = 1u << (n - 1);
    std::int32_t code = 2;
    if ((mhr.Mask & bit) != 0 || (slave && KrnIsRoundTheClockLoop(slave->objType, slave->ObjSubtype, false, false)))
      code = 1;
    else if (copy.Cust_Status == 0 || copy.Cust_Status == 7)
      code = 8;
    ReEnterCopy(F, copy, code, kMaskPrevPmCode);
    const std::int32_t st = copy.Cust_Status;
    if (code == 2 && parCheckResetOnArmMask.load() && (st == 0 || st == 2 || st == 7))
      SendZonePoll(F, copy.cust_id, copy.SlaveId, copy.Mask);
  }
}

}  // namespace

std::uint32_t ArmedMaskLoopBit(std::int32_t La, bool Shifted) noexcept {
  if (La < 1 || La > 8) return 0;
  return Shifted ? 1u << (La + 3) : 1u << (La - 1);
}

// Code 18.
TMHEnd pmArmedLoopMask(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.IsJustArmedLoopMask = true;
  if (mhr.Mask == 0 && mhr.QueryCmdCode == kAutoPollCommand) {
    EmptyPollAnswer(F);
    return TMHEnd::Stop;
  }
  if (mhr.OPSubtype == 410) {
    // The panel answers for its first loop.
    TkrnObjCh* cache = kc.load();
    const PKrnConfigTreeNodeRec2 first =
        cache ? cache->Get_FirstChildByType(mhr.OP_id, kMaskLoopType, -1, F.DM.thrname) : nullptr;
    if (first) {
      mhr.ShleifId = first->id;
      mhr.zoneId = first->ZONE_ID;
      mhr.cust_id = first->cust_id;
    }
    return TMHEnd::Finish;
  }
  const PKrnConfigTreeNodeRec2 dev = FrameNode(F, mhr.OP_id);
  if (!dev) return TMHEnd::Finish;
  if (dev->objType == kMaskDeviceType && IsMasterSubtype(dev->ObjSubtype)) {
    ArmedMaskSlaves(F);
    return TMHEnd::Finish;
  }
  if (dev->objType == kMaskDeviceType && (dev->ObjSubtype == 60 || dev->ObjSubtype == 61)) {
    // Armed as a whole.
    TKrnMsgHandlerRec& whole = F.Spare2;
    whole = mhr;
    whole.Mask = 0;
    whole.IsBranchCard = true;
    CardAndZoneFields(F, whole);
    ReEnterCopy(F, whole, 1, 1);
  }
  bool polled = false;
  if (dev->objType == kMaskDeviceType && dev->ObjSubtype == 3 && mhr.IsShifted) {
    TCockedEventHandler* cocked = KrnCockedEvents.load();
    std::array<std::uint8_t, 256> tag{};
    const std::int32_t pending = cocked ? cocked->GetPCComandByCustId2(dev->cust_id, tag.data(), false, true, false) : 0;
    if (IsPollingCommand(pending)) {
      polled = true;
      if (!mhr.IsOperatorCmdAnswer) {
        mhr.QueryCmdCode = pending;
        mhr.IsOperatorCmdAnswer = pending >= 1;
      }
    }
  }
  ArmedMaskLoops(F, polled);
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
