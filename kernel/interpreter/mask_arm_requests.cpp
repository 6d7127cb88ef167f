// Codes 138 to 141, 147 and 148: requests by loop mask and by key-holder number.
#include "kernel/interpreter/mask_arm_requests.h"

#include <algorithm>
#include <string>

#include "kernel/commands/cocked_events.h"
#include "kernel/commands/command_builder.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/sorted_arrays.h"
#include "kernel/intake/command_builders.h"
#include "kernel/intake/device_message_services.h"
#include "kernel/interpreter/arm_requests.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kMaskRequestLoopType = 162;
constexpr std::int32_t kMaskTechnicianMark = -12345;
constexpr std::int32_t kExitTimeFlag = 0x08000000;
constexpr std::int32_t kDelayArmCmd = 24;
constexpr std::int32_t kArmAfterExitCmd = 3;
constexpr std::int32_t kMaskMismatchCode = 223;

// The loop's part of the copy a loop re-enters with.
void LoadMaskCopyForLoop(TMHFrame& F, TKrnMsgHandlerRec& Copy, const TKrnObjNode& Loop) {
  Copy.Mask = 0;
  Copy.ShleifNum = Loop.LA;
  Copy.ShleifId = Loop.id;
  Copy.cust_id = Loop.cust_id;
  Copy.zoneId = Loop.ZONE_ID;
  Copy.PINCode = F.MHR.PINCode;
  F.DM.xGetCustInfo2(Copy);
}

std::int32_t ReEnterMaskLoop(TMHFrame& F, std::int32_t Code, std::int32_t OwnCode) {
  F.Spare.MsgCode = Code;
  const std::int32_t prev = F.PrevPmCode == 148 ? 148 : OwnCode;
  return xQardoMessageHandler(F.Spare, F.DM, prev, F.Depth + 1, nullptr);
}

bool LoopSetNotEmpty(const TLoopSet& Set) { return CountBitsInPackedSet(Set.data()) > 0; }

bool MaskPerLoopDevice(const TKrnMsgHandlerRec& MHR) {
  return MHR.OPSubtype == 8 || (MHR.OPSubtype >= 601 && MHR.OPSubtype <= 625);
}

bool Is157Sub45(const TKrnMsgHandlerRec& MHR) { return MHR.OPType == 157 && MHR.OPSubtype == 45; }

std::int32_t MaskDelayFlag() { return parAutoCmdsWhileInAlarm.load() ? kCmdFlagWhileInAlarm : 0; }

// The loop node of number N on the device of the request.
PKrnConfigTreeNodeRec2 LoopNodeByNum(TMHFrame& F, std::int32_t N) {
  TkrnObjCh* cache = kc.load();
  if (!cache) return nullptr;
  const TKrnMsgHandlerRec& mhr = F.MHR;
  if (isVekraAEx(mhr.OPType, mhr.OPSubtype, true)) return FrameNode(F, cache->GetZorviZoneByNum2(mhr.OP_id, N));
  return cache->Get_ChildByLaAndType(mhr.OP_id, N, kMaskRequestLoopType, F.DM.thrname);
}

// One command to a card and object; flagged and hardware-delay commands carry the exit time.
void RunMaskCommand(TMHFrame& F, const TKrnEventHandlerRec& Cmd, std::int32_t Card, std::int32_t Object,
                    std::int32_t Code, std::uint32_t Mask) {
  const bool withExit = (Code & kExitTimeFlag) != 0 || Code == kDelayArmCmd;
  KrnBuildAndRunCommand(Card, Object, Code, F.DM, 0, static_cast<std::int32_t>(Mask), 0, 0,
                        withExit ? std::to_string(Cmd.Cust_SecsForExit) : std::string(), false, 0);
}

// An accepted arm request of a device that puts arm requests into the alarm glass.
void ArmRequestAlarmStep(TMHFrame& F) {
  if (!parPutArmRequestsIntoGlass.load()) return;
  const PKrnConfigTreeNodeRec2 dev = FrameNode(F, F.MHR.OP_id);
  if (!dev || (dev->ObjInfo.LayoutA.NMTWS & 0x40) == 0) return;
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  if (cocked && !cocked->IsArmReqTimerEnabled()) cocked->SetArmReqTimerEnabled(true);
  const TKrnMsgHandlerRec& copy = F.Spare;
  xSmartUpdateAlarmWithStatusTecCode(F.DM, copy.ShleifId, copy.cust_id, copy.EventId, 6, -1, copy.EventCode, 1, "");
}

void KeepLongerExit(TKrnEventHandlerRec& Cmd, const TKrnMsgHandlerRec& Copy) {
  const std::int32_t own = Cmd.Cust_SecsForExit;
  const std::int32_t loop = Copy.Cust_SecsForExit;
  Cmd.Cust_SecsForExit = std::max(own, loop);
}

void StartMaskCommand(TMHFrame& F, TKrnEventHandlerRec& Cmd, std::int32_t Code) {
  KrnMHRToEHR(F.MHR, Cmd);
  Cmd.cmdCode = Code;
  Cmd.Mask = 0;
  Cmd.Struct = nullptr;
}

// Codes 140 and 141 with a loop set: the card-bearing children of the device in the set.
std::int32_t LoopSetRequest(TMHFrame& F, bool Arm) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const auto* requested = static_cast<const std::uint8_t*>(mhr.AER);
  const std::int32_t own = Arm ? 140 : 141;
  TLoopSet arm{}, flagged{}, delay{}, afterExit{};
  TKrnEventHandlerRec cmd;
  StartMaskCommand(F, cmd, Arm ? 54 : 55);
  if (const PKrnConfigTreeNodeRec2 dev = FrameNode(F, mhr.OP_id)) cmd.LUID = dev->LUID;
  F.Spare = mhr;
  TkrnObjCh* cache = kc.load();
  const Tabc ids = cache ? cache->Get_ChildsIdsByObjID_WithCustsOnly(mhr.OP_id, F.DM.thrname,
                                                                     cache->IsNewZorviDevice(mhr.OP_id))
                         : Tabc{};
  std::int32_t count = 0;
  for (const std::int32_t id : ids) {
    const PKrnConfigTreeNodeRec2 node = FrameNode(F, id);
    if (!node) continue;
    const TKrnObjNode loop = *node;
    if (!IsLoopInSet(requested, loop.LA)) continue;
    ++count;
    LoadMaskCopyForLoop(F, F.Spare, loop);
    F.Spare.SendCmdFromHandler = false;
    if (Arm && mhr.PINCode == 0) {
      F.Spare.Cust_CurrentXoNum = mhr.Cust_CurrentXoNum;
      F.Spare.Cust_CurrentXoId = -1;
    }
    const std::int32_t r = ReEnterMaskLoop(F, Arm ? 3 : 4, own);
    F.Spare.Mask = static_cast<std::uint32_t>(r);
    if (F.Spare.Cust_CurrentXoId == kMaskTechnicianMark) break;
    if (r != 1) continue;
    const std::int32_t code = F.Spare.cmdCode;
    if (!Arm) {
      SetBitInPackedSet(arm.data(), loop.LA);
    } else if ((code & kExitTimeFlag) != 0) {
      SetBitInPackedSet(flagged.data(), loop.LA);
      KeepLongerExit(cmd, F.Spare);
    } else if (code == kDelayArmCmd) {
      SetBitInPackedSet(delay.data(), loop.LA);
      KeepLongerExit(cmd, F.Spare);
    } else {
      SetBitInPackedSet((code == kArmAfterExitCmd ? afterExit : arm).data(), loop.LA);
      ArmRequestAlarmStep(F);
    }
  }
  for (const TLoopSet* part : {&afterExit, &flagged, &delay})
    if (LoopSetNotEmpty(*part)) UnionPackedSet(arm.data(), part->data());
  if (!Arm) {
    if (!LoopSetNotEmpty(arm)) {
      F.Result = 2;
      return count;
    }
  } else if (LoopSetNotEmpty(afterExit)) {
    cmd.cmdCode = 56;
  } else if (LoopSetNotEmpty(flagged)) {
    cmd.cmdCode = 0x08000036;
  } else if (LoopSetNotEmpty(delay)) {
    cmd.cmdCode = kDelayArmCmd;
  } else if (!LoopSetNotEmpty(arm)) {
    return count;
  }
  cmd.Mask = 0;
  cmd.Struct = arm.data();
  F.Result = KrnBuildAndRunCommand4(cmd, F.DM) ? 2 : -1;
  cmd.Struct = nullptr;
  return count;
}

// Per-loop devices: one command for the whole request when every requested loop was
// accepted, else one command per accepted loop.
void MaskPerLoopCommands(TMHFrame& F, TKrnEventHandlerRec& Cmd, bool Arm, std::uint32_t Flagged,
                     std::uint32_t Delay, std::uint32_t AfterExit) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  if (Cmd.Mask == mhr.Mask) {
    Cmd.cmdCode = Arm ? (Cmd.cmdCode == kArmAfterExitCmd ? 20 : 18) : 19;
    M7CmdBuilder_Auto2(Cmd, F.DM);
    F.Result = 2;
    return;
  }
  for (std::int32_t i = 0; i < 32; ++i) {
    const std::uint32_t bit = 1u << i;
    if ((Cmd.Mask & bit) == 0) continue;
    const PKrnConfigTreeNodeRec2 node = LoopNodeByNum(F, i + 1);
    if (!node) continue;
    TKrnEventHandlerRec single = Cmd;
    single.Mask = 0;
    single.ShleifNum = node->LA;
    single.ShleifId = node->id;
    single.cust_id = node->cust_id;
    single.zoneId = node->ZONE_ID;
    single.cmdCode = (Arm ? ((AfterExit & bit) != 0 ? kArmAfterExitCmd : 1) : 2) | MaskDelayFlag();
    RunMaskCommand(F, single, single.cust_id, single.ShleifId, single.cmdCode, single.Mask);
  }
  if (!Arm) return;
  if (Flagged != 0) {
    if (Flagged == mhr.Mask) {
      Cmd.Mask = 0;
      RunMaskCommand(F, Cmd, Cmd.cust_id, mhr.OP_id, 0x08000012 | MaskDelayFlag(), Cmd.Mask);
    } else {
      RunMaskCommand(F, Cmd, Cmd.cust_id, mhr.OP_id, 0x08000001 | MaskDelayFlag(), Flagged);
    }
  }
  if (Delay != 0) {
    Cmd.Mask = Delay;
    RunMaskCommand(F, Cmd, Cmd.cust_id, mhr.OP_id, kDelayArmCmd, Delay);
  }
}

void MaskDeviceCommands(TMHFrame& F, TKrnEventHandlerRec& Cmd, bool Arm, std::uint32_t Flagged, std::uint32_t Delay) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  if (Cmd.Mask != 0) {
    if (mhr.OPSubtype == 60 || mhr.OPSubtype == 61) {
      RunMaskCommand(F, Cmd, Cmd.cust_id, mhr.OP_id, Cmd.cmdCode | MaskDelayFlag(), Cmd.Mask);
    } else {
      if (Is157Sub45(mhr)) Cmd.cmdCode = Arm ? (Cmd.cmdCode == kArmAfterExitCmd ? 56 : 54) : 55;
      M7CmdBuilder_Auto2(Cmd, F.DM);
      F.Result = 2;
    }
  }
  if (!Arm) return;
  if (Flagged != 0)
    RunMaskCommand(F, Cmd, Cmd.cust_id, mhr.OP_id, (Is157Sub45(mhr) ? 54 : 1) | kExitTimeFlag | MaskDelayFlag(), Flagged);
  if (Delay != 0) {
    Cmd.Mask = Delay;
    RunMaskCommand(F, Cmd, Cmd.cust_id, mhr.OP_id, kDelayArmCmd, Delay);
  }
}

// Codes 140 and 141 with a loop mask: loops 1 to 32.
std::int32_t LoopMaskRequest(TMHFrame& F, bool Arm) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  const std::int32_t own = Arm ? 140 : 141;
  TKrnEventHandlerRec cmd;
  StartMaskCommand(F, cmd, Arm ? 1 : 2);
  std::uint32_t flagged = 0, delay = 0, afterExit = 0;
  F.Spare = mhr;
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < 32; ++i) {
    const std::uint32_t bit = 1u << i;
    if (bit > mhr.Mask) break;
    if ((mhr.Mask & bit) == 0) continue;
    ++count;
    const PKrnConfigTreeNodeRec2 node = LoopNodeByNum(F, i + 1);
    if (!node) continue;
    LoadMaskCopyForLoop(F, F.Spare, *node);
    F.Spare.SendCmdFromHandler = false;
    const std::int32_t r = ReEnterMaskLoop(F, Arm ? 3 : 4, own);
    F.Spare.Mask = static_cast<std::uint32_t>(r);
    if (F.Spare.Cust_CurrentXoId == kMaskTechnicianMark) break;
    if (r != 1) continue;
    const std::int32_t code = F.Spare.cmdCode;
    if (!Arm) {
      cmd.Mask |= bit;
      continue;
    }
    if ((code & kExitTimeFlag) != 0) {
      flagged |= bit;
      KeepLongerExit(cmd, F.Spare);
    } else if (code == kDelayArmCmd) {
      delay |= bit;
      KeepLongerExit(cmd, F.Spare);
    } else {
      if (code == kArmAfterExitCmd) {
        cmd.cmdCode = kArmAfterExitCmd;
        afterExit |= bit;
      }
      cmd.Mask |= bit;
    }
    ArmRequestAlarmStep(F);
  }
  if (cmd.Mask == 0 && flagged == 0) return count;
  if (MaskPerLoopDevice(mhr))
    MaskPerLoopCommands(F, cmd, Arm, flagged, delay, afterExit);
  else
    MaskDeviceCommands(F, cmd, Arm, flagged, delay);
  return count;
}

TMHEnd MaskRequest(TMHFrame& F, bool Arm) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const std::int32_t count = mhr.AER ? LoopSetRequest(F, Arm) : LoopMaskRequest(F, Arm);
  if (count == 0) {
    mhr.EventCode = Arm ? 503 : 504;
    ReEnter(F, mhr, kMaskMismatchCode);
  }
  return TMHEnd::Finish;
}

// Codes 138 and 139: each reported loop goes to the not-armed or not-disarmed handling.
TMHEnd ReportByMask(TMHFrame& F, std::int32_t LoopCode) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TkrnObjCh* cache = kc.load();
  F.Spare = mhr;
  for (std::int32_t n = 1; n <= 32 && cache; ++n) {
    const std::uint32_t bit = 1u << (n - 1);
    if (bit > mhr.Mask) break;
    if ((mhr.Mask & bit) == 0) continue;
    const PKrnConfigTreeNodeRec2 node = cache->Get_ChildByLa2(mhr.OP_id, n, F.DM.thrname);
    if (!node) continue;
    LoadMaskCopyForLoop(F, F.Spare, *node);
    mhr.MHResult = ReEnter(F, F.Spare, LoopCode);
  }
  return TMHEnd::Finish;
}

}  // namespace

bool IsLoopInSet(const std::uint8_t* Set, std::int32_t N) noexcept {
  if (!Set || N < 1 || N > kLoopSetMaxLoop || N > Set[0] * 8) return false;
  return IsBitInPackedSet(Set, N);
}

TMHEnd pmNotArmedByMask(TMHFrame& F) { return ReportByMask(F, 9); }
TMHEnd pmNotDisarmedByMask(TMHFrame& F) { return ReportByMask(F, 49); }
TMHEnd pmArmRequestByMask(TMHFrame& F) { return MaskRequest(F, true); }
TMHEnd pmDisArmRequestByMask(TMHFrame& F) { return MaskRequest(F, false); }

TMHEnd pmArmRequestByXoNum(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const std::int32_t code = mhr.RelNum == 4 ? 4 : mhr.RelNum == 5 ? 3 : 0;
  mhr.MHResult = ReEnter(F, mhr, code);
  return TMHEnd::Finish;
}

TMHEnd pmArmRequestByXoNumAndMask(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const std::int32_t code = mhr.RelNum == 2 || mhr.RelNum == 4 ? 141 : mhr.RelNum == 3 ? 140 : 0;
  mhr.MHResult = ReEnter(F, mhr, code);
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
