#include "kernel/hardware/controller_polls.h"

#include <cstring>
#include <exception>
#include <string>

#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/hardware/hw_tester.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/interpreter/ravix_cmd_queue.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/transport_results.h"

namespace qardoa::krn {

namespace {

constexpr TDateTime kFiveSeconds = 5.0 / 86400.0;
constexpr std::int32_t kEquipmentPot = 13;

std::string ChainHex(const addr_t& Chain) {
  const auto nodes = Chain.UsedNodes();
  std::vector<std::uint8_t> bytes;
  for (const std::uint16_t n : nodes) {
    bytes.push_back(static_cast<std::uint8_t>(n & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(n >> 8));
  }
  return BufToHexStrSep(bytes, ' ');
}

void Append(Tabc& To, const Tabc& From) { To.insert(To.end(), From.begin(), From.end()); }

}  // namespace

bool IsServerWorkingState(std::int32_t State) noexcept {
  return State == 101 || State == 104 || State == 106 || State == 108 || State == 109;
}

bool IsServerFaultState(std::int32_t State) noexcept {
  return State == 102 || State == 103 || State == 105 || State == 107 || State == 109 || State == 110 ||
         State == 111;
}

void FillVersionRequest(TKrnCmdQueueHandlerRec& Cmd, std::int32_t OwnerId, std::uint64_t Port,
                        std::int32_t DeviceId, const addr_t& Chain, TDateTime Now) {
  Cmd.BSS_id = OwnerId;
  Cmd.OK_id = DeviceId;
  Cmd.OP_id = -1;
  Cmd.custID = -1;
  Cmd.cmdCode = 8;
  Cmd.RelNumber = 0;
  Cmd.CmdMask = 0;
  Cmd.STATUS = 2;
  Cmd.LastTryDT = Now;
  const std::uint8_t bytes[6] = {13, 0, 0, 0, 0, static_cast<std::uint8_t>(KrnCompLA.load() & 0xFF)};
  SetKrnCmdBytes(Cmd, bytes, 6);
  Cmd.ravix_port = Port;
  Cmd.address = Chain;
}

void THWTesterSlots::HwWarning(std::int32_t DevId, bool Recovered) {
  if (TCockedEventHandler* cock = KrnCockedEvents.load()) cock->CheckHWFailWarning(DM(), DevId, Recovered);
}

void THWTesterSlots::EquipmentAlarm(std::int32_t DevId, std::uint32_t EventId, std::int32_t Status,
                                    std::int32_t View, const std::string& Caller) {
  xSmartUpdateAlarmWithStatusTecCode(DM(), DevId, -1, EventId, kEquipmentPot, -1, Status, View, Caller);
}

std::int32_t THWTesterSlots::AdjustedView(std::int32_t DevId, std::int32_t View) {
  xCheckAlarmAsNewParam(DM(), -1, DevId, kEquipmentPot, View, 0, false);
  return View;
}

bool THWTesterSlots::QueueVersionRequest(PKrnConfigTreeNodeRec2 Device, PKrnConfigTreeNodeRec2 Owner) {
  TKrnCmdPtr cmd = MakeKrnCmd();
  FillVersionRequest(*cmd, Owner->id, Owner->ObjInfo.ravixport, Device->id, Device->ObjInfo.ChainAddress, KrnNow());
  if (!KrnQueueRavixPacket2(cmd.get())) return false;
  cmd.release();
  return true;
}

void THWTesterSlots::ControllerPoll() {
  Mark(100);
  TkrnObjCh& cache = Cache();
  const auto size = [this] { return static_cast<std::int32_t>(OkList.size()); };
  if (OkIndex < 0 || OkIndex >= size()) {
    Mark(101);
    OkList = cache.Get_ObjectsIdsByType(155, fNameThr);
    Append(OkList, cache.Get_ObjectsIdsByTypeSubTypes(157, fOkSubtypes, fNameThr));
    OkIndex = 0;
    DM().xLogEvent(KrnCompId.load(), KrnAppObjId.load(), 139, -1, 0x200000, -1, -1,
                   "Проверка ОК(" + std::to_string(size()) + ")");
  }
  while (OkIndex < size()) {
    Mark(110);
    CheckExit();
    const std::int32_t id = OkList[static_cast<std::size_t>(OkIndex)];
    const PKrnConfigTreeNodeRec2 node = cache.Get_ObjectById(id, fNameThr);
    const PKrnConfigTreeNodeRec2 owner =
        node != nullptr ? cache.Get_ForerunnerByType(id, 164, fNameThr) : nullptr;
    if (!cache.Get_IsOurDevice(id, fNameThr) || !ActiveNode(node) || owner == nullptr) {
      ++OkIndex;
      continue;
    }
    if (node->State == 108 && node->state_ex == 4) {
      if (fOKNoVersionReplyCount > 0) {
        --fOKNoVersionReplyCount;
        fDTStartTestingOK = KrnNow() + kFiveSeconds;
        return;
      }
      DM().xUpdateDeviceState(id, 110, 0, 110);
      const std::uint32_t ev = DM().xLogEvent(id, fUserId, 301, -1, 0x84000, -1, -1, "");
      EquipmentAlarm(id, ev, 301, AdjustedView(id, 0), "HWTester.Execute");
      HwWarning(id, false);
      fOKNoVersionReplyCount = 0;
      ++OkIndex;
      continue;
    }
    if (fOKNoVersionReplyCount > 0) {
      fOKNoVersionReplyCount = 0;
      ++OkIndex;
      continue;
    }
    addr_t chain{};
    if (cache.Get_DevChainAddress(id, chain, fNameThr)) {
      node->ObjInfo.ChainAddress = chain;
      if (CheckProgIsLoadedFlag(node, owner, false, 1)) {
        fOKNoVersionReplyCount = kVersionReplyWaits;
        fDTStartTestingOK = KrnNow() + kFiveSeconds;
        return;
      }
    }
    ++OkIndex;
  }
  DM().xLogEvent(KrnCompId.load(), KrnAppObjId.load(), 138, -1, 0x200000, -1, -1, "Проверка ОК");
  fDTStartTestingOK = KrnNow() + parControllerTimeWaitNormal.load() * kHWTesterMinute;
  OkIndex = -1;
  OkList.clear();
  fOKNoVersionReplyCount = 0;
}

void THWTesterSlots::ServerPoll() {
  Mark(450);
  TkrnObjCh& cache = Cache();
  const auto size = [this] { return static_cast<std::int32_t>(SbsList.size()); };
  if (SbsIndex < 0 || SbsList.empty()) {
    Mark(451);
    SbsLastProbed = -1;
    SbsLastRetried = -1;
    SbsList = cache.Get_ObjectsIdsByType(164, fNameThr);
    Append(SbsList, cache.Get_ObjectsIdsByTypeSubTypes(157, fOkSubtypes, fNameThr));
    static constexpr std::int32_t kKinds[][2] = {{159, 7}, {156, 34}, {159, 8}, {159, 9}, {159, 10}};
    for (const auto& kind : kKinds) Append(SbsList, cache.Get_ObjectsIdsByTypeSubType(kind[0], kind[1], fNameThr));
    SbsIndex = 0;
    DM().xLogEvent(KrnCompId.load(), KrnAppObjId.load(), 139, -1, 0x200000, -1, -1,
                   "Проверка СБС(" + std::to_string(size()) + ")");
  }
  while (SbsIndex < size()) {
    Mark(470);
    CheckExit();
    const PKrnConfigTreeNodeRec2 node = cache.Get_ObjectById(SbsList[static_cast<std::size_t>(SbsIndex)], fNameThr);
    if (!ActiveNode(node)) {
      ++SbsIndex;
      continue;
    }
    Mark(473);
    bool leave = false;
    ServerStep(node, leave);
    if (leave) return;
    ++SbsIndex;
  }
  DM().xLogEvent(KrnCompId.load(), KrnAppObjId.load(), 138, -1, 0x200000, -1, -1, "Проверка СБС");
  SbsIndex = -1;
  SbsLastRetried = -1;
  SbsList.clear();
  fDTStartTestingSBS = KrnNow() + parBSServersMonitorTimeWaitNormal.load() * kHWTesterMinute;
}

// One server of the walk; Leave ends the slot for this pass on the same server.
bool THWTesterSlots::ServerStep(PKrnConfigTreeNodeRec2 Node, bool& Leave) {
  TRavixCalls& ravix = RavixCalls();
  const std::int32_t id = Node->id;
  const std::int32_t type = Node->objType;
  const std::int32_t subtype = Node->ObjSubtype;
  const std::uint64_t port = Node->ObjInfo.ravixport;
  const bool connServer = IsType156Sub34(type, subtype);
  const std::int32_t e = connServer ? 128 : 729;
  const std::int32_t e2 = connServer ? 301 : 730;
  const auto enable = [&](std::int32_t Own) {
    try {
      return ravix.enable_messages(port, Own);
    } catch (const std::exception&) {
      return -1;
    }
  };
  for (;;) {
    const std::int32_t prev = Node->State;
    // 1. Reception switched off.
    if (Node->State == 107 && enable(1) == 0) {
      Cache().Set_ObjectStates(id, 106, -1, 106);
      DM().xLogEvent(id, fUserId, e, 0, 0x40000, -1, -1, "Прием событий включен");
    }
    // 2. An answer is awaited.
    if (Node->state_ex == 4) {
      if (fSBSNoVersionReplyCount > 0) {
        --fSBSNoVersionReplyCount;
        fDTStartTestingSBS = KrnNow() + kFiveSeconds;
        Leave = true;
        return false;
      }
      DM().xUpdateDeviceState(id, 110, 0, 110);
      const std::uint32_t ev = DM().xLogEvent(id, fUserId, 301, -1, 0x84000, -1, -1, "Таймаут ответа");
      EquipmentAlarm(id, ev, 301, AdjustedView(id, 0), "HWTester.Execute");
      if (!IsServerFaultState(prev)) HwWarning(id, false);
      ForcedEnableMessagesFlag(Node, IsTrackerKind(type, subtype, -1));
      SbsLastProbed = -1;
      return true;
    }
    // 3. Probed already in this sweep.
    if (SbsLastProbed == id) return true;
    SbsLastProbed = id;
    fSBSNoVersionReplyCount = 0;
    // 4. Link check.
    if (IsServerWorkingState(Node->State)) {
      std::int32_t st = 0;
      std::int32_t en = 0;
      std::int32_t own = 1;
      try {
        st = ravix.get_port_status(port);
        if (st > 0) en = ravix.messages_enabled(port, &own);
      } catch (const std::exception&) {
        st = 0;
      }
      if (st <= 0) {
        DM().xUpdateDeviceState(id, 110, 0, 110);
        const std::uint32_t ev = DM().xLogEvent(id, fUserId, e2, -1, 0x84000, -1, -1, "Ошибка соединения");
        EquipmentAlarm(id, ev, e2, AdjustedView(id, 260), "HWTester.Execute");
        HwWarning(id, false);
      } else {
        if (en < 1) {
          DM().xLogEvent(id, fUserId, e, 0, 0x42000, -1, -1, "Прием событий ВЫКЛЮЧЕН");
          if (enable(own) == 0) {
            Cache().Set_ObjectStates(id, 106, -1, 106);
            DM().xLogEvent(id, fUserId, e, 0, 0x40000, -1, -1, "Прием событий включен");
          } else {
            DM().xUpdateDeviceState(id, 107, -1, 101);
          }
        } else if (prev == 109) {
          DM().xUpdateDeviceState(id, 109, 0, 106);
        } else {
          DM().xUpdateDeviceState(id, 106, -1, 106);
        }
        const std::int32_t connectType = Node->ObjInfo.BsConnectType;
        if (IsTrackerKind(type, subtype, connectType)) {
          if (CheckProgIsLoadedFlag(Node, Node, !IsTrackerKind159(type, subtype, connectType), fSBSTestLogLevel)) {
            fSBSNoVersionReplyCount = kVersionReplyWaits;
            fDTStartTestingSBS = KrnNow() + kFiveSeconds;
            Leave = true;
            return false;
          }
          return true;
        }
        if (Node->State != 107) {
          xRmAlaByObjIdFromSpecPot(DM(), id, kEquipmentPot, false);
          HwWarning(id, true);
        }
      }
    }
    // 5. One retry of a faulty server per sweep.
    if (!IsServerFaultState(Node->State)) return true;
    if (SbsLastRetried != id) {
      SbsLastRetried = id;
      std::int32_t st = 0;
      std::int32_t r = -1;
      try {
        st = ravix.get_port_status(port);
      } catch (const std::exception&) {
        st = 0;
      }
      if (st > 0) {
        try {
          std::int32_t own = 1;
          ravix.messages_enabled(port, &own);
          if (IsTrackerKind159(type, subtype, -1)) {
            const ravix_addr_t chain = ToRavix(Node->ObjInfo.ChainAddress);
            std::uint8_t flag = 0;
            r = ravix.flag(port, &chain, &flag);
          } else {
            r = ravix.enable_messages(port, own);
          }
        } catch (const std::exception&) {
          r = -1;
        }
      }
      if (st > 0 && r == 0) {
        KrnSleep(100);
        DM().xUpdateDeviceState(id, 107, -1, 107);
        DM().xLogEvent(id, fUserId, 300, -1, 0x1000, -1, -1, "Повторная проверка");
        continue;
      }
    }
    if (xGetAlarmIdByOpID(DM(), id, kEquipmentPot) == 0) {
      DM().xUpdateDeviceState(id, 110, 0, 110);
      const std::uint32_t ev = DM().xLogEvent(id, fUserId, e2, -1, 0x84000, -1, -1, "Повторная проверка");
      EquipmentAlarm(id, ev, e2, 4, "HWTester.Execute");
      HwWarning(id, false);
    }
    return true;
  }
}

bool THWTesterSlots::CheckProgIsLoadedFlag(PKrnConfigTreeNodeRec2 Device, PKrnConfigTreeNodeRec2 Owner,
                                           bool SkipRead, std::int32_t) {
  try {
    if (Exit()) return false;
    KrnSleep(50);
    if (Device == nullptr || Owner == nullptr || Owner->ObjInfo.ravixport == 0) return false;
    const std::int32_t id = Device->id;
    const std::int32_t prev = Device->State;
    if (Exit() || !WaitStartStop()) return false;
    TRavixCalls& ravix = RavixCalls();
    const std::uint64_t port = Owner->ObjInfo.ravixport;
    const addr_t chainAddress = Device->ObjInfo.ChainAddress;
    const ravix_addr_t chain = ToRavix(chainAddress);
    std::int32_t st = 0;
    try {
      st = ravix.get_port_status(port);
      std::int32_t value = 0;
      if (st > 0) ravix.messages_enabled(port, &value);
    } catch (const std::exception& E) {
      st = 0;
      KrnLogError(Format(" -> TThrHWTester.CheckProgIsLoadedFlag(%s) Ошибка в ravix_get_port_status(%d,%s,%d)",
                         Owner->GetLABEL_(), static_cast<std::int64_t>(port), ChainHex(chainAddress), 0),
                  E.what());
    }
    if (st <= 0) return false;
    std::int32_t tries = 0;
    std::int32_t res = SkipRead ? 0 : -1;
    std::uint8_t flag = 0;
    while (res != 0 && tries < parControllerRepeatError.load()) {
      if (!WaitStartStop()) return false;
      if (tries > 0) KrnSleep(50);
      ++tries;
      try {
        res = ravix.flag(port, &chain, &flag);
      } catch (const std::exception& E) {
        KrnLogError(Format(" -> TThrHWTester.CheckProgIsLoadedFlag(%s) Ошибка в ravix_flag(%d,%s,%d)",
                           Owner->GetLABEL_(), static_cast<std::int64_t>(port), ChainHex(chainAddress),
                           static_cast<std::int32_t>(flag)),
                    E.what());
        break;
      }
      if (Exit()) return false;
    }
    if (res != 0) {
      if (Exit()) return false;
      DM().xUpdateDeviceState(id, 110, 0, 110);
      if (xGetAlarmIdByOpID(DM(), id, kEquipmentPot) != 0) return false;
      const std::uint32_t ev = DM().xLogEvent(id, fUserId, 301, -1, 0x84000, -1, -1, KrnRavixResultToStr(res));
      EquipmentAlarm(id, ev, 301, 4, "CheckProgIsLoadedFlag");
      HwWarning(id, false);
      return false;
    }
    if (!SkipRead && flag != 0) {
      const std::uint32_t alarm = xGetAlarmIdByOpID(DM(), id, kEquipmentPot);
      DM().xUpdateDeviceState(id, 109, 0, 109);
      if (alarm != 0) return false;
      const std::uint32_t ev = DM().xLogEvent(id, fUserId, 704, -1, 0x84000, -1, -1, "Проверка загруженности");
      EquipmentAlarm(id, ev, 704, AdjustedView(id, 0), "CheckProgIsLoadedFlag");
      HwWarning(id, false);
      return false;
    }
    if (!WaitStartStop()) return false;
    if (SkipRead)
      DM().xUpdateDeviceState(id, prev == 109 ? 109 : 106, 4, 106);
    else
      DM().xUpdateDeviceState(id, prev == 109 ? 109 : 108, 4, 108);
    xRmAlaByObjIdFromSpecPot(DM(), id, kEquipmentPot, false);
    HwWarning(id, true);
    return QueueVersionRequest(Device, Owner);
  } catch (const std::exception& E) {
    KrnLogError("TThrHWTester.CheckProgIsLoadedFlag", E.what());
    return false;
  }
}

std::int32_t THWTesterSlots::ForcedEnableMessagesFlag(PKrnConfigTreeNodeRec2 Device, bool Send) {
  std::int32_t result = -1;
  try {
    if (Device == nullptr || Device->ObjInfo.ravixport == 0 || Exit()) return result;
    if (!WaitStartStop()) return result;
    TRavixCalls& ravix = RavixCalls();
    const std::uint64_t port = Device->ObjInfo.ravixport;
    try {
      if (ravix.get_port_status(port) <= 0) return -1;
      std::int32_t own = 1;
      ravix.messages_enabled(port, &own);
      result = ravix.enable_messages(port, own);
      if (result != 0) return result;
      if (Send && IsTrackerKind(Device->objType, Device->ObjSubtype, -1)) {
        DM().xUpdateDeviceState(Device->id, -1, 4, -1);
        QueueVersionRequest(Device, Device);
      }
    } catch (const std::exception& E) {
      KrnLogError(Format(" -> TThrHWTester.ForcedEnableMessagesFlag(%s) Ошибка в ravix_get_port_status(%d,%s)",
                         Device->GetLABEL_(), static_cast<std::int64_t>(port), ChainHex(Device->ObjInfo.ChainAddress)),
                  E.what());
    }
    return result;
  } catch (const std::exception& E) {
    KrnLogError("TThrHWTester.ForcedEnableMessagesFlag", E.what());
    return result;
  }
}

}  // namespace qardoa::krn
