#include "kernel/intake/card_state_support.h"

#include "framework/base/format.h"
#include "kernel/commands/command_builder.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/branch_arm_check.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/crew_operations.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_services.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/intake/alarm_on_timer.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kPanelType = 157;
constexpr std::int32_t kCheckArmingCmd = 60;
constexpr std::int32_t kRestoreCmd = 9;
constexpr std::int32_t kAlarmFlagNotKind = 0x800;
constexpr std::int32_t kAlarmKindLong = 4;

bool CardStatePair(TDM_44& DM, std::int32_t CardId, std::int32_t& State, std::int32_t& StateEx) {
  TDateTime at = 0;
  State = 0;
  StateEx = 0;
  return CardId > 0 && xGetCustStatusInfo(DM, CardId, State, StateEx, at);
}

// Subtypes of the panels whose card a restore command may disarm.
bool RestorablePanel(std::int32_t Type, std::int32_t Subtype) noexcept {
  if (Type != kPanelType) return false;
  return (Subtype >= 200 && Subtype <= 203) || Subtype == 206 || (Subtype >= 210 && Subtype <= 216) ||
         Subtype == 717 || Subtype == 721;
}

// Command 60 for the zone of Child, as its own card's.
void CheckZoneArming(TKrnEventHandlerRec EHR, const TKrnObjNode& Child, TDM_44& DM) {
  EHR.cust_id = Child.cust_id;
  EHR.ShleifId = Child.id;
  EHR.zoneId = Child.id;
  EHR.Mask = 0;
  KrnBuildAndRunCommand4(EHR, DM);
}

}  // namespace

std::uint32_t PotMaskOfArmFlags(std::int32_t Flags) noexcept {
  if ((Flags & kArmFlagPot3Only) != 0) return KrnPotNumToMask(3);
  std::uint32_t mask = KrnPotNumToMask(2) | KrnPotNumToMask(3);
  if ((Flags & kArmFlagArmed) == 0) mask |= KrnPotNumToMask(4);
  if ((Flags & kArmFlagTestMode) != 0) mask |= KrnPotNumToMask(10);
  return mask;
}

void PrependRegimeText(std::int32_t Flags, std::string& Text) {
  std::string head;
  if ((Flags & kArmFlagRegimeTime) != 0) {
    head = "Режимное время";
  } else if ((Flags & kArmFlagNotGuarded) != 0) {
    head = "Не охраняется";
  } else {
    return;
  }
  Text = Text.empty() ? head : head + " " + Text;
}

std::int32_t EventSourceId(const TKrnMsgHandlerRec& MHR) noexcept {
  return MHR.ComDevId > 0 ? MHR.ComDevId : KrnAppObjId.load();
}

std::int32_t EventSourceIdFor610(const TKrnMsgHandlerRec& MHR) noexcept {
  if (MHR.EventCode == 610 && isVekraA(MHR.OPType, MHR.OPSubtype)) return KrnAppObjId.load();
  return EventSourceId(MHR);
}

void FillEHRFromMHR(const TKrnMsgHandlerRec& MHR, TKrnEventHandlerRec& EHR) {
  EHR = TKrnEventHandlerRec{};
  EHR.EventId = MHR.EventId;
  EHR.EventCode = MHR.EventCode;
  EHR.pmCode = MHR.MsgCode;
  EHR.ComDevId = MHR.ComDevId;
  EHR.ComDevType = MHR.ComDevType;
  EHR.ComDevSubtype = MHR.ComDevSubtype;
  EHR.OK_id = MHR.OK_id;
  EHR.OKSubtype = MHR.OKSubtype;
  EHR.UT_id = MHR.UT_id;
  EHR.QardoType = MHR.QardoType;
  EHR.OP_id = MHR.OP_id;
  EHR.cust_id = MHR.cust_id;
  EHR.cust_num = MHR.cust_num;
  EHR.Cust_SecsForCall = MHR.Cust_SecsForCall;
  EHR.Cust_SecsForExit = MHR.Cust_SecsForExit;
  EHR.Cust_Status = MHR.Cust_Status;
  EHR.Cust_StatusEx = MHR.Cust_StatusEx;
  EHR.Cust_StatusUpdated = MHR.Cust_StatusUpdated;
  EHR.Cust_CurrentXoId = MHR.Cust_CurrentXoId;
  EHR.RelNum = MHR.RelNum;
  EHR.Mask = MHR.Mask;
  EHR.ShleifNum = MHR.ShleifNum;
  EHR.ShleifId = MHR.ShleifId;
  EHR.MsgId = MHR.MsgId;
  EHR.AlarmViewParam = MHR.AlarmViewParam;
}

bool ApplyZoneStateOf411(TKrnMsgHandlerRec& MHR) {
  if (MHR.OPType != kPanelType || MHR.OPSubtype != 411) return false;
  TkrnObjCh* cache = kc.load();
  const PKrnConfigTreeNodeRec2 node = cache != nullptr ? cache->Get_ObjectById(MHR.OP_id, "ApplyZoneStateOf411") : nullptr;
  if (node == nullptr) return false;
  if (MHR.CanResetAlarm) {
    MHR.Cust_Status = node->State;
    MHR.Cust_StatusEx = node->state_ex;
  } else if (MHR.Cust_Status == 7) {
    if (node->State == 2) {
      MHR.Cust_StatusEx = 49;
      MHR.AlarmViewParam |= 0x02;
    } else if (node->State == 3) {
      MHR.Cust_StatusEx = 48;
      MHR.AlarmViewParam |= 0x04;
    } else {
      MHR.Cust_StatusEx = node->state_ex;
    }
  }
  return true;
}

bool CanResetBranchAlarm(TKrnMsgHandlerRec& MHR, std::uint32_t AlarmId, std::int32_t& Count, TDM_44& DM) {
  if (!IsCountedEventCode(MHR.Cust_Status, MHR.Cust_StatusEx, Count)) return false;
  const std::uint32_t alarmFlags = KrnOptionFlags.load();
  if ((parAutoHandleAlarmsAfterLineFix.load() & 1) != 0 && (alarmFlags & 0x40) == 0 && MHR.OPType == kPanelType &&
      MHR.OPSubtype != 411)
    PollAlarmZones(MHR, DM, KrnLogAOT.load());
  std::string crewAction;
  if ((alarmFlags & 0x04) == 0 || IsGZAssignedByCustId(DM, MHR.cust_id, crewAction)) return false;
  TAlarmRec alarm{};
  if (!xGetAlarmRecByAlarmId(DM, AlarmId, alarm)) return true;
  return (alarm.AlarmFact & kAlarmFlagNotKind) != 0 || (alarm.AlarmFact & 0xFF) != kAlarmKindLong;
}

bool TryDisarmAfterRestoreCmd(std::int32_t NewState, TKrnMsgHandlerRec& MHR, TDM_44& DM) {
  if (!MHR.IsOperatorCmdAnswer || MHR.QueryCmdCode != kRestoreCmd) return false;
  if (!RestorablePanel(MHR.OPType, MHR.OPSubtype)) return false;
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  for (const std::int32_t id : cache->Get_ChildsIdsByObjID(MHR.OP_id, false, "TryDisarmAfterRestoreCmd")) {
    const PKrnConfigTreeNodeRec2 child = cache->Get_ObjectById(id, "TryDisarmAfterRestoreCmd");
    if (child != nullptr && (child->State == 7 || (child->State >= 20 && child->State <= 38))) return false;
  }
  MHR.Cust_Status = NewState;
  MHR.Cust_StatusEx = 0;
  xRmAlaByCustIdFromSpecPot(DM, MHR.cust_id, 5, false);
  return true;
}

void RestoreOPStateAfterPowerUp(TKrnMsgHandlerRec& MHR, TDM_44& DM) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return;
  TKrnEventHandlerRec ehr;
  FillEHRFromMHR(MHR, ehr);
  ehr.ShleifId = -1;
  ehr.Mask = 0;
  ehr.cmdCode = kCheckArmingCmd;
  const PKrnConfigTreeNodeRec2 device = cache->Get_ObjectById(MHR.OP_id, "RestoreOPStateAfterPowerUp");
  if (device == nullptr) return;
  const std::int32_t deviceCard = device->cust_id > 0 ? device->cust_id : MHR.cust_id;
  ehr.OPType = device->objType;
  ehr.OPSubtype = device->ObjSubtype;
  if (ehr.QardoType < 1) ehr.QardoType = device->ObjInfo.QardoType;
  cache->Get_ZoneInfo2(ehr);
  const bool maskKind = ehr.QardoType == 12 || ehr.QardoType == 21;
  if (ehr.ZoneCount > 1) {
    std::uint32_t bit = 1;
    for (const std::int32_t id : cache->Get_ChildsIdsByObjID(MHR.OP_id, true, "RestoreOPStateAfterPowerUp")) {
      const PKrnConfigTreeNodeRec2 child = cache->Get_ObjectById(id, "RestoreOPStateAfterPowerUp");
      std::int32_t st = 0, ex = 0;
      if (child != nullptr && CardStatePair(DM, child->cust_id, st, ex) && st == 2 && ex != 6 && ex != 50) {
        if (maskKind) {
          ehr.Mask |= bit;
        } else {
          MHR.Mask = 0;
          CheckZoneArming(ehr, *child, DM);
        }
      }
      bit <<= 1;
    }
  }
  if (ehr.Mask == 0 && ehr.ZoneCount > 1) return;
  std::int32_t st = 0, ex = 0;
  if (!CardStatePair(DM, deviceCard, st, ex)) return;
  ehr.cust_id = deviceCard;
  ehr.ShleifId = -1;
  if (st == 2 && ex != 6 && ex != 50 && ex != 110) {
    if (MHR.OP_id > 0 && IsCodeInTables(ehr.QardoType, ehr.OPSubtype)) {
      for (const std::int32_t id : cache->Get_ChildsIdsByObjID(MHR.OP_id, true, "RestoreOPStateAfterPowerUp")) {
        const PKrnConfigTreeNodeRec2 child = cache->Get_ObjectById(id, "RestoreOPStateAfterPowerUp");
        if (child != nullptr && child->State == 2) CheckZoneArming(ehr, *child, DM);
      }
      return;
    }
    MHR.Mask = ehr.Mask;
    KrnBuildAndRunCommand4(ehr, DM, static_cast<std::int32_t>(ehr.Mask));
    return;
  }
  const bool linkAlarm = (st == 7 && (ex == 34 || ex == 35 || ex == 36 || ex == 110)) || (st == 2 && ex == 110);
  if (!linkAlarm || !IsDevSubtypeGroup200(device->objType, device->ObjSubtype)) return;
  if ((xCheckIsArmed(DM, MHR.OP_id, 258) & kArmFlagArmed) == 0) return;
  xUpdateCustState2(DM, deviceCard, 7, 36, true, 0, -1, -1, true);
  xSmartUpdateAlarmWithStatusTecCode(DM, MHR.OP_id, deviceCard, MHR.EventId, 2, MHR.MsgId, 616, 4,
                                     "RestoreOPStateAfterPowerUp");
}

bool IsChildPanel717or721(std::int32_t ObjType, std::int32_t ObjSubtype) noexcept {
  return ObjType == kPanelType && (ObjSubtype == 717 || ObjSubtype == 721);
}

}  // namespace qardoa::krn
