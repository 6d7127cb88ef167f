// Codes 43, 72, 73, 74, 77 and 97: the mask and multi-loop state branches of the
// interpreter.
#include "kernel/interpreter/mask_messages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/time_zone_checks.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/command_builders.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/command_records.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kMaskLoopType = 162;
constexpr std::int32_t kMaskDeviceType = 157;
constexpr std::int64_t kMaskRecentStateSecs = 90;

bool MaskIsConcentrator(std::int32_t Subtype) {
  return (Subtype >= 300 && Subtype <= 311) || (Subtype >= 315 && Subtype <= 317);
}

bool MaskIsBranchSlaveHost(std::int32_t Subtype) {
  static constexpr std::int32_t kSubtypes[] = {300, 301, 302, 304, 310, 311, 315, 316, 317, 350, 351};
  return std::find(std::begin(kSubtypes), std::end(kSubtypes), Subtype) != std::end(kSubtypes);
}

void MaskSkippedLoop(const char* Handler, std::int32_t Id, std::int32_t LA) {
  KrnLogError(std::string("xQardoMessageHandler: ") + Handler,
              Format("Шлейф ID=%d пропущен: логический адрес %d вне маски", Id, LA));
}

// The loop walk of codes 73 and 74: whether the loop at LA is named by the mask, or by the
// packed loop set of a device with more loops than the mask holds.
bool MaskLoopWalkSelects(const TKrnMsgHandlerRec& MHR, std::int32_t LA) {
  if (LA < 1 || (LA >= 33 && MHR.Mask != 0)) return false;
  if (MHR.Mask != 0) {
    const auto bit = LoopMaskBit(LA);
    if (bit && (MHR.Mask & *bit) != 0) return true;
  }
  return MHR.AER != nullptr && IsLoopInSizedSet(static_cast<const std::uint8_t*>(MHR.AER), LA);
}

void MaskTakeLoop(TKrnMsgHandlerRec& Copy, PKrnConfigTreeNodeRec2 Loop) {
  Copy.ShleifNum = Loop->LA;
  Copy.ShleifId = Loop->id;
  Copy.cust_id = Loop->cust_id;
  Copy.zoneId = Loop->ZONE_ID;
}

bool MaskIsLastCardChild(TkrnObjCh& Cache, PKrnConfigTreeNodeRec2 Loop, std::string_view Thread) {
  const Tabc ids = Cache.Get_ChildsIdsByObjID_WithCustsOnly(Loop->parID, Thread, false);
  if (ids.empty()) return true;
  const PKrnConfigTreeNodeRec2 last = Cache.Get_ObjectById(ids.back(), Thread);
  return last == nullptr || last->LA == Loop->LA;
}

// The trouble rule of code 77: an alarm on an entry loop of a card that is still leaving or
// inside its entry delay is a trouble (511) rather than an alarm. Copy holds the card
// fields of the loop; the rule holds for the loop's own event (Loop) or for the message's
// (Message).
enum class TMaskTrouble { None, Loop, Message };

TMaskTrouble MaskTroubleRule(TMHFrame& F, const TKrnMsgHandlerRec& Copy) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  if (((Copy.Cust_AllWaysGuarded >> 8) & 0x10) != 0 || Copy.Cust_Status == 7) return TMaskTrouble::None;
  if (mhr.ShleifNum == 1 || (mhr.ZoneCount >= 2 && !IsDevSubtypeBit16(kMaskDeviceType, mhr.OPSubtype))) {
    const bool outside = !xCheckTimeZone(F.DM, Copy.Cust_TZTroubleId, true, KrnNow());
    const bool leaving = Copy.Cust_StatusEx == 50 &&
                         MilliSecondsBetween(Copy.Cust_StatusUpdated, KrnNow()) / 1000 < kMaskRecentStateSecs;
    return outside && (Copy.Cust_SecsForCall >= 1 || leaving) ? TMaskTrouble::Loop : TMaskTrouble::None;
  }
  if (mhr.ZoneCount < 2 && Copy.ShleifNum >= 2 && (Copy.Cust_StatusEx == 6 || Copy.Cust_StatusEx == 50))
    return TMaskTrouble::Message;
  return TMaskTrouble::None;
}

struct TMaskTriple {
  std::int32_t State, Ex, Hw;
};

struct TMaskZoneCounters {
  std::int32_t Faults = 0, Alarms = 0, Armed = 0, Disarmed = 0, Normal = 0, Panic = 0;
  std::int32_t Code = 0;
};

// One row of code 77's state table applied to the record, the copy and the counters; the
// triple the loop goes to, none for a byte that names no state.
std::optional<TMaskTriple> MaskApplyLoopStateRow(TMHFrame& F, TKrnMsgHandlerRec& Copy, TMaskZoneCounters& C,
                                         PKrnConfigTreeNodeRec2 Loop, bool Tech, std::uint8_t S) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const bool arming = mhr.EventCode == 582;
  auto onRecord = [&](std::int32_t Code, std::int32_t EvCode) {
    C.Code = Code;
    mhr.ShleifId = Loop->id;
    mhr.ShleifNum = Loop->LA;
    mhr.EventClass = 0x44000;
    mhr.EventCode = EvCode;
  };
  auto onCopy = [&](std::uint32_t Class, std::int32_t EvCode, std::int32_t* Counter) {
    if (Tech) return;
    Copy.EventClass = Class;
    Copy.EventCode = EvCode;
    if (Counter) ++*Counter;
  };
  switch (S) {
    case 1:
      if (C.Panic == 0) onRecord(55, 613);
      onCopy(0x44000, 613, &C.Faults);
      return TMaskTriple{7, 33, 33};
    case 2:
      if (C.Panic == 0) onRecord(56, 612);
      onCopy(0x44000, 612, &C.Faults);
      return TMaskTriple{7, 32, 32};
    case 32:
      if (C.Panic == 0) onRecord(25, 601);
      onCopy(0x44000, 601, &C.Faults);
      return TMaskTriple{7, 21, 21};
    case 5:
      onCopy(0x41000, arming ? 529 : 501, &C.Armed);
      return TMaskTriple{2, 0, 2};
    case 6:
      onCopy(0x42000, arming ? 530 : 502, &C.Disarmed);
      return TMaskTriple{3, 0, 3};
    case 7:
      if (C.Panic == 0) {
        onRecord(14, 512);
        if (Loop->ObjSubtype == 4) {
          ++C.Panic;
          mhr.IsTCShleif = true;
        }
      }
      onCopy(0x44000, 512, &C.Alarms);
      return TMaskTriple{7, 0, 7};
    case 8:
      if (C.Code == 0) onRecord(58, 631);
      onCopy(0x44000, 631, nullptr);
      return TMaskTriple{7, 62, 62};
    case 16:
      onCopy(0x41000, 632, &C.Normal);
      return TMaskTriple{2, 0, 2};
    default:
      return std::nullopt;
  }
}

bool MaskHasTriple(PKrnConfigTreeNodeRec2 Node, const TMaskTriple& T) {
  return NodeLoad(Node->State) == T.State && NodeLoad(Node->state_ex) == T.Ex && NodeLoad(Node->state_hw) == T.Hw;
}

// Codes 73 (slot 1..8 of a branch concentrator's master).
void MaskArmBranchSlaves(TMHFrame& F, TkrnObjCh& Cache) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TKrnMsgHandlerRec& copy = F.Spare;
  copy = mhr;
  copy.IsBranchCard = false;
  for (std::int32_t slot = 1; slot <= 8; ++slot) {
    copy.SlaveNum = slot;
    copy.OP_id = Cache.Get_ChildByLa(copy.Master_id, slot - 1, F.DM.thrname);
    if (copy.OP_id < 1) continue;
    copy.SlaveId = copy.OP_id;
    if (const PKrnConfigTreeNodeRec2 node = FrameNode(F, copy.OP_id)) {
      copy.zoneId = node->ZONE_ID;
      copy.cust_id = node->cust_id;
      F.DM.xGetCustInfo2(copy);
    } else {
      copy.zoneId = -1;
    }
    if ((mhr.Mask >> (slot - 1) & 1) != 0) F.Result = ReEnter(F, copy, 1);
  }
}

}  // namespace

std::optional<std::uint32_t> LoopMaskBit(std::int32_t LA) noexcept {
  if (LA < 1 || LA > 32) return std::nullopt;
  return std::uint32_t{1} << (LA - 1);
}

bool IsLoopInSizedSet(const std::uint8_t* Set, std::int32_t N) noexcept {
  if (Set == nullptr || N < 1) return false;
  const std::int32_t byte = 1 + (N - 1) / 8;
  if (byte > 255 || byte > Set[0]) return false;
  return (Set[byte] >> ((N - 1) % 8) & 1) != 0;
}

std::optional<std::uint8_t> ZoneTableState(const TZoneStates& States, std::int32_t LA) noexcept {
  const std::int64_t at = static_cast<std::int64_t>(LA) + 5;
  if (at < 0 || at >= static_cast<std::int64_t>(States.size())) return std::nullopt;
  return States[static_cast<std::size_t>(at)];
}

// Code 43.
TMHEnd pmArmed_AlarmedMask(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TkrnObjCh* cache = kc.load();
  if (!cache) return TMHEnd::Finish;
  std::int32_t device = mhr.OP_id;
  if (MaskIsConcentrator(mhr.OPSubtype) && !parIgnoreConcentratorAlarmMask.load()) {
    const PKrnConfigTreeNodeRec2 responder = cache->Get_FirstChild(mhr.OP_id, F.DM.thrname);
    if (!responder) {
      KrnLogError("Не найден ответчик концентратора", "ID_OP=" + std::to_string(mhr.OP_id));
      return TMHEnd::Stop;
    }
    device = responder->id;
  }
  const Tabc ids = cache->Get_ChildsIdsByObjID_WithCustsOnly(device, F.DM.thrname, false);
  TKrnMsgHandlerRec& copy = F.Spare;
  for (const std::int32_t id : ids) {
    const PKrnConfigTreeNodeRec2 loop = FrameNode(F, id);
    if (!loop) continue;
    const auto bit = LoopMaskBit(loop->LA);
    if (!bit) {
      MaskSkippedLoop("pmArmed_AlarmedMask", id, loop->LA);
      continue;
    }
    // Loops come in address order: the first one above the mask ends the report.
    if (*bit > mhr.Mask) return TMHEnd::Stop;
    if ((mhr.Mask & *bit) == 0) continue;
    copy = mhr;
    MaskTakeLoop(copy, loop);
    copy.Mask = 0;
    F.DM.xGetCustInfo2(copy);
    if (!KrnIsRoundTheClockLoop(loop->objType, loop->ObjSubtype, false, false)) {
      if (mhr.Mask == mhr.AlarmMask) copy.Cust_Status = 3;
    } else {
      copy.EventCode = 512;
    }
    F.Result = ReEnter(F, copy, 14);
  }
  return TMHEnd::Finish;
}

// Code 72.
TMHEnd pmNoisyLine(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x40000;
  mhr.EventCode = 292;
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  std::string text = BitMaskToNumList(mhr.Mask);
  const std::uint32_t branch = dm.xGetBranchMask(mhr.OP_id);
  if ((branch & 0xFF) != mhr.Mask) text += "[П:" + BitMaskToNumList(branch) + "]";
  KrnQueueLogEvent(mhr.OP_id, GetEvUserId(F), mhr.EventCode, mhr.MsgId, static_cast<std::int32_t>(mhr.EventClass),
                   mhr.cust_id, -1, text, 0, 0);
  ++mhr.LoggedEventCount;
  xExamineCustStatus3(mhr, dm, 0);
  const bool concentratorOwnMask = mhr.OPSubtype >= 300 && mhr.OPSubtype <= 317 && parIgnoreConcentratorAlarmMask.load();
  if (mhr.AlarmMask != 0 && IsDevSubtype40to45or310(mhr.OPType, mhr.OPSubtype) && !concentratorOwnMask) {
    mhr.Mask = mhr.AlarmMask;
    F.Result = ReEnter(F, mhr, 43);
  }
  return TMHEnd::Finish;
}

// Code 73.
TMHEnd pmArmedByMask(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  TkrnObjCh* cache = kc.load();
  if (!cache) return TMHEnd::Finish;
  if (mhr.OPSubtype == 410) {
    if (const PKrnConfigTreeNodeRec2 loop = cache->Get_FirstChildByType(mhr.OP_id, kMaskLoopType, -1, dm.thrname)) {
      mhr.ShleifId = loop->id;
      mhr.zoneId = loop->ZONE_ID;
      mhr.cust_id = loop->cust_id;
    }
    return TMHEnd::Finish;
  }
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  if (mhr.IsOperatorCmdAnswer && mhr.QueryCmdCode == 54 && cocked)
    cocked->DropCockedEventByCustIdAECMDCodes(mhr.cust_id, 320, 54);
  const PKrnConfigTreeNodeRec2 device = FrameNode(F, mhr.OP_id);
  if (!device) return TMHEnd::Finish;
  if (device->objType == kMaskDeviceType && MaskIsBranchSlaveHost(device->ObjSubtype)) {
    MaskArmBranchSlaves(F, *cache);
    return TMHEnd::Finish;
  }
  const std::int32_t code = mhr.Cust_CurrentXoNum < 1 ? 1 : 5;
  const std::int32_t query = mhr.QueryCmdCode == 54 ? 1 : mhr.QueryCmdCode;
  TKrnMsgHandlerRec& copy = F.Spare;
  copy = mhr;
  copy.IsBranchCard = false;
  Tabc ids = cache->Get_ChildsIdsByObjID_WithCustsOnly(mhr.OP_id, dm.thrname, isVekraAEx(mhr.OPType, mhr.OPSubtype, true));
  if (mhr.OPSubtype == 4 && !ids.empty()) std::rotate(ids.begin(), ids.begin() + 1, ids.end());
  for (const std::int32_t id : ids) {
    const PKrnConfigTreeNodeRec2 loop = FrameNode(F, id);
    if (!loop) continue;
    if (!MaskLoopWalkSelects(mhr, loop->LA)) {
      if (loop->LA < 1 || (loop->LA > 32 && mhr.Mask != 0)) MaskSkippedLoop("pmArmedByMask", id, loop->LA);
      continue;
    }
    MaskTakeLoop(copy, loop);
    dm.xGetCustInfo2(copy);
    cache->Get_ZoneInfo(copy);
    copy.QueryCmdCode = query;
    F.Result = ReEnter(F, copy, code);
  }
  if (mhr.OPSubtype != 4) return TMHEnd::Finish;
  const PKrnConfigTreeNodeRec2 sub = cache->Get_ChildByLaAndType(mhr.OP_id, 0, kMaskDeviceType, dm.thrname);
  if (!sub) return TMHEnd::Finish;
  copy.OP_id = sub->id;
  const auto count = static_cast<std::int32_t>(cache->Get_ChildsIdsByObjID_WithCustsOnly(sub->id, dm.thrname, false).size());
  // Bits 4 to 31 of the mask name the sub-device's loops 1 to 28.
  for (std::int32_t k = 1; k <= count && k + 3 < 32; ++k) {
    copy.ShleifNum = k;
    if (const PKrnConfigTreeNodeRec2 loop = cache->Get_ChildByLa2(sub->id, k, dm.thrname)) {
      copy.ShleifId = loop->id;
      copy.zoneId = loop->ZONE_ID;
      copy.cust_id = loop->cust_id;
      cache->Get_ZoneInfo(copy);
      dm.xGetCustInfo2(copy);
    }
    if ((mhr.Mask >> (k + 3) & 1) != 0) F.Result = ReEnter(F, copy, code);
  }
  return TMHEnd::Finish;
}

// Code 74.
TMHEnd pmDisArmedByMask(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  TkrnObjCh* cache = kc.load();
  if (!cache) return TMHEnd::Finish;
  const Tabc ids = cache->Get_ChildsIdsByObjID_WithCustsOnly(mhr.OP_id, dm.thrname, true);
  const std::int32_t code = mhr.Cust_CurrentXoNum < 1 ? 2 : 6;
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  if (mhr.IsOperatorCmdAnswer && mhr.QueryCmdCode == 55 && cocked)
    cocked->DropCockedEventByCustIdAECMDCodes(mhr.cust_id, 320, 55);
  const std::int32_t query = mhr.QueryCmdCode == 55 ? 2 : mhr.QueryCmdCode;
  TKrnMsgHandlerRec& copy = F.Spare;
  copy = mhr;
  copy.IsBranchCard = false;
  for (const std::int32_t id : ids) {
    const PKrnConfigTreeNodeRec2 loop = FrameNode(F, id);
    if (!loop) continue;
    if (!MaskLoopWalkSelects(mhr, loop->LA)) {
      if (loop->LA < 1 || (loop->LA > 32 && mhr.Mask != 0)) MaskSkippedLoop("pmDisArmedByMask", id, loop->LA);
      continue;
    }
    MaskTakeLoop(copy, loop);
    copy.QueryCmdCode = query;
    dm.xGetCustInfo2(copy);
    // A panic loop cannot be disarmed: it reports its alarm, unless it closes the walk.
    const bool panic = loop->objType == kMaskLoopType && (loop->ObjSubtype == 4 || loop->ObjSubtype == 8);
    const bool last = MaskIsLastCardChild(*cache, loop, dm.thrname);
    F.Result = ReEnter(F, copy, panic && !last ? 15 : code);
  }
  return TMHEnd::Finish;
}

// Code 77.
TMHEnd pmMultiShleifZoneState(TMHFrame& F) {
  if (!F.ZoneStates) return TMHEnd::Stop;
  const TZoneStates states = *F.ZoneStates;
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  TkrnObjCh* cache = kc.load();
  if (!cache) return TMHEnd::Finish;
  TKrnMsgHandlerRec& copy = F.Spare;
  copy = mhr;
  TMaskZoneCounters c;
  const Tabc ids = cache->Get_ChildsIdsByObjID(mhr.OP_id, false, dm.thrname);
  for (const std::int32_t id : ids) {
    const PKrnConfigTreeNodeRec2 loop = FrameNode(F, id);
    if (!loop) continue;
    const bool tech = loop->objType == kMaskLoopType && loop->ObjSubtype == 7;
    copy.ShleifId = id;
    copy.ShleifNum = loop->LA;
    const auto s = ZoneTableState(states, loop->LA);
    if (!s) {
      MaskSkippedLoop("pmMultiShleifZoneState", id, loop->LA);
      continue;
    }
    const auto target = MaskApplyLoopStateRow(F, copy, c, loop, tech, *s);
    if (!target) continue;
    if (tech || MaskHasTriple(loop, *target)) {
      dm.xUpdateDeviceState(id, target->State, target->Ex, target->Hw);
      continue;
    }
    dm.xUpdateDeviceState(id, target->State, target->Ex, target->Hw);
    if (c.Code == 14 && (loop->ObjSubtype == 2 || loop->ObjSubtype == 14)) {
      dm.xGetCustInfo2(copy);
      const TMaskTrouble trouble = MaskTroubleRule(F, copy);
      if (trouble == TMaskTrouble::Loop) copy.EventCode = 511;
      if (trouble == TMaskTrouble::Message) mhr.EventCode = 511;
    }
    copy.EventId = dm.xLogEvent(id, GetEvUserId(F), copy.EventCode, mhr.MsgId, copy.EventClass, copy.cust_id, -1, "");
    ++copy.LoggedEventCount;
  }
  if (copy.EventId > mhr.EventId) {
    mhr.EventId = copy.EventId;
    mhr.LoggedEventCount += copy.LoggedEventCount;
  }
  if (c.Code != 0) mhr.MsgCode = c.Code;
  std::int32_t st = 0;
  std::int32_t hw = 2;
  bool confirmed = false;
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  if (c.Faults >= 1) {
    if (c.Code != 0) mhr.MsgCode = 14;
    st = 7;
    hw = 7;
  } else if (c.Alarms >= 1) {
    st = 7;
    hw = 7;
    mhr.MsgCode = 14;
    if (mhr.IsTCShleif && c.Panic >= 1) {
      F.Result = ReEnter(F, mhr, 14);
    } else {
      dm.xGetCustInfo2(mhr);
      if (MaskTroubleRule(F, mhr) != TMaskTrouble::None) {
        mhr.MsgCode = 66;
        mhr.EventCode = 511;
        if (mhr.Cust_StatusEx == 50) mhr.Cust_SecsForCall = KrnDefaultSecsForCall;
      }
    }
  } else if (c.Disarmed >= 1 || c.Armed + c.Normal < 1) {
    confirmed = mhr.IsOperatorCmdAnswer && (mhr.QueryCmdCode == 2 || mhr.QueryCmdCode == 4 || mhr.QueryCmdCode == 5);
    mhr.MsgCode = 2;
    st = 3;
    hw = 3;
  } else {
    mhr.MsgCode = 1;
    const std::int32_t q = mhr.QueryCmdCode;
    confirmed = mhr.IsOperatorCmdAnswer &&
                (q == 1 || q == 3 || q == 9 || q == 196 || q == 201 || (cocked && cocked->WeTakeTS(mhr.cust_id)) ||
                 q == 4 || q == 5);
    st = 2;
  }
  const bool tapeChangesOnly =
      IsDevSubtypeGroup412(mhr.MasterType, mhr.MasterSubtype, true) && parTapeLoopChangesOnly.load();
  if (mhr.LoggedEventCount < 1 &&
      (mhr.IsOperatorCmdAnswer || !tapeChangesOnly || !F.DevNode || NodeLoad(F.DevNode->State) != st)) {
    mhr.EventId = dm.xLogEvent(mhr.OP_id, GetEvUserId(F), mhr.EventCode, mhr.MsgId, mhr.EventClass, mhr.cust_id, -1,
                               F.EvText);
    ++mhr.LoggedEventCount;
  }
  std::int32_t fs = st;
  std::int32_t fx = 0;
  if (c.Panic < 1) {
    mhr.CanResetAlarm = confirmed;
    xExamineCustStatus3(mhr, dm, tapeChangesOnly ? 1 : 0);
    fs = mhr.Cust_Status;
    fx = mhr.Cust_StatusEx;
  }
  dm.xUpdateDeviceState(mhr.OP_id, fs, fx, hw);
  return TMHEnd::Finish;
}

// Code 97.
TMHEnd pmEmptyMask(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x42000;
  mhr.EventCode = 490;
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  xLogMHREvent(F, mhr, F.EvText, dm, true, 0);
  TKrnEventHandlerRec cmd{};
  cmd.ComDevId = mhr.ComDevId;
  cmd.ComDevType = mhr.ComDevType;
  cmd.ComDevSubtype = mhr.ComDevSubtype;
  cmd.OP_id = mhr.OP_id;
  cmd.OK_id = mhr.OK_id;
  cmd.RelNum = mhr.RelNum;
  cmd.Mask = mhr.Mask;
  cmd.cmdCode = 4;
  // Two-way radio panels arm themselves: no command to them.
  if (mhr.OPSubtype == 60 || mhr.OPSubtype == 61) {
    F.Result = 2;
    return TMHEnd::Finish;
  }
  std::vector<std::uint8_t> packet;
  M7CmdBuilder_Auto(cmd, packet, dm);
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
