#include "kernel/dbops/reaction_distribution.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/alarms/reaction_duty_bodies.h"
#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/dbops/crew_operations.h"
#include "kernel/dbops/emergency_handoff.h"
#include "kernel/dbops/reaction_operations.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/link_queries.h"
#include "kernel/transport/link_sends.h"
#include "kernel/webclient/wardex_reaction_notices.h"

namespace qardoa::krn {

namespace {

constexpr std::int16_t kReactChangesCode = 16721;     // crrArmActionOnAlarmReact_WoXML
constexpr std::int16_t kReactSnapshotCode = 16720;
constexpr std::int16_t kReactOnlineCode = 16722;
constexpr std::int16_t kReactStatesCode = 16723;
constexpr std::int16_t kGetGzChWebCode = 16516;       // crrGetGzChWeb
constexpr std::int16_t kGzDropCustCode = 24661;       // crrGzDropCust

const TAppCodeSet& DutyOfficerApps() {
  static const TAppCodeSet apps{4, 12, 24, 25, 29, 30};
  return apps;
}

// The call time of an executor: that of its first 780, or none.
void FirstCall(const TAlarmreactExec& Exec, TDateTime& dt, std::int32_t& Offset) {
  dt = 0;
  Offset = 0;
  for (const TAlarmreactExecAct& a : Exec.actions) {
    if (a.action == 780) {
      dt = a.dt;
      Offset = a.dtOffset;
      return;
    }
  }
}

void SendNewCrewCalls(TDM_44& DM, const std::vector<TRecAlarmActionReact>& Added) {
  TKrnCacheAlarmreact* cache = KrnCacheAlarmreact();
  if (cache == nullptr) return;
  TArrReactInfoAlarm links;
  for (const TRecAlarmActionReact& e : Added) {
    const std::optional<TAlarmreactExec> exec = cache->GetAlarmExec(e.idAlarm, e.idExec);
    if (!exec) continue;
    TReactLinkAlarm link;
    link.idExec = e.idExec;
    link.idCust = e.varInfo;
    link.idDevice = -1;
    link.idAlarm = e.idAlarm;
    link.state = exec->state;
    TDateTime call = 0;
    std::int32_t offset = 0;
    FirstCall(*exec, call, offset);
    link.dtCall = call;
    link.dtOffset = offset;
    links.push_back(link);
  }
  if (links.empty()) return;
  TKrnMemoryStream ms;
  xMpoWebGetPacketAlarm(DM, &links, &ms);
  SendMSDataToClientsByAcCode2(ms, kGetGzChWebCode, kGetGzChWebEnd, kReactMpoWebApp);
}

void SendCrewDrops(const std::vector<TRecAlarmActionReact>& Removed) {
  for (const TRecAlarmActionReact& e : Removed) {
    TKrnMemoryStream ms;
    TReactBodyWriter w(ms);
    w.I32(e.idExec);
    w.I32(e.varInfo);
    SendMSDataToClientsByAcCode2(ms, kGzDropCustCode, kGzDropCustEnd, kReactMpoWebApp);
  }
}

void SendMpoWebChanges(TDM_44& DM, const TRecProgActionReact& Prog) {
  std::string host;
  if (!IsAppInListAlready2(kReactMpoWebApp, host, 0)) return;
  for (const TRecExecReact& exec : Prog.arrExec) {
    if (exec.typeExec != kExecTypeCrew) continue;
    for (const TRecActionReact& act : exec.arrAct) {
      if (act.typeAction == 1) {
        SendNewCrewCalls(DM, act.arrInfo);
      } else if (act.typeAction == 2) {
        for (const TRecAlarmActionReact& e : act.arrInfo) xMpoWebReasonWeb(DM, &e);
      } else if (act.typeAction == 3) {
        SendCrewDrops(act.arrInfo);
      }
    }
  }
}

void SendSecurityWebChanges(TDM_44& DM, const TRecProgActionReact& Prog, TWardexAlarmreactCtrl& ctrl) {
  for (const TRecExecReact& exec : Prog.arrExec) {
    if (exec.typeExec == kExecTypeCrew) {
      WardexNotyAlarmgzChanges(DM.thrname, exec);
    } else if (exec.typeExec == kExecTypeOrganisation) {
      const std::vector<std::int32_t> reached = WardexNotyAlarmreactChanges(DM.thrname, exec, ctrl.Target);
      for (const std::int32_t id : reached) {
        const auto at = std::lower_bound(ctrl.Sended.begin(), ctrl.Sended.end(), id);
        if (at == ctrl.Sended.end() || *at != id) ctrl.Sended.insert(at, id);
      }
    }
  }
}

}  // namespace

bool xSendInfoReactAlarm(TDM_44& DM, const TArrAlarmreactUpd* infAlarm, const TArrProgActionReact* arrUpd,
                         TWardexAlarmreactCtrl& ctrl) {
  if (CountConnectClient() <= 0) return false;
  std::sort(ctrl.Sended.begin(), ctrl.Sended.end());
  ctrl.Sended.erase(std::unique(ctrl.Sended.begin(), ctrl.Sended.end()), ctrl.Sended.end());
  if (arrUpd != nullptr) {
    for (const TRecProgActionReact& prog : *arrUpd) {
      try {
        if (prog.typeProg == kReactProgMpoWeb) SendMpoWebChanges(DM, prog);
        if (prog.typeProg == kReactProgSecurityWeb) SendSecurityWebChanges(DM, prog, ctrl);
      } catch (const std::exception& E) {
        KrnLogError("Трэд(" + DM.thrname + ") Функция(TDM_44.xSendInfoReactAlarm)", E.what());
      }
    }
  }
  if (infAlarm == nullptr || KrnCacheAlarmreact() == nullptr) return false;
  TKrnMemoryStream ms;
  std::int32_t count = 0;
  bool answer = true;
  for (const TAlarmreactUpd& upd : *infAlarm) {
    if (!upd.success) continue;
    const TAlarmreactExecAct act = upd.exec.actions.empty() ? TAlarmreactExecAct{} : upd.exec.actions.front();
    if (answer) {
      try {
        const auto actions = static_cast<std::uint16_t>(upd.exec.actions.size());
        switch (upd.actionPacket) {
          case aptAdd:
            answer = TKrnCacheAlarmreact::InfoAlarmPacketHalvek(
                aptAdd, ms, count, true, upd.idAlarm, upd.exec.idExec, upd.idCust, upd.idDevice, upd.exec.state,
                upd.dtEvent, upd.dtOffset, actions, act.action, act.dt, act.dtOffset, act.GetComment(), act.idOper);
            break;
          case aptEdit:
            answer = TKrnCacheAlarmreact::InfoAlarmPacketHalvek(
                aptEdit, ms, count, true, upd.idAlarm, upd.exec.idExec, upd.idCust, upd.idDevice, upd.exec.state, 0,
                0, actions, act.action, act.dt, act.dtOffset, act.GetComment(), act.idOper);
            break;
          case aptDelete:
            answer = TKrnCacheAlarmreact::InfoAlarmPacketHalvek(aptDelete, ms, count, true, upd.idAlarm,
                                                                upd.exec.idExec, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", -1);
            break;
          case aptUnknown:
            break;
        }
      } catch (const std::exception& E) {
        KrnLogError(Format("Трэд(%s) Функция(TDM_44.SendReactAlarmPacketHalvek(actionPacket = %s): ", DM.thrname,
                           TActionPacketTypeHelper::toString(upd.actionPacket)),
                    E.what());
        answer = false;
      }
    }
    if (act.action == 1003 && upd.exec.idExec == kExecEmergencyService)
      xDropAlarmOnMessageFromSystem112(DM, upd.idCust, upd.idDevice, upd.idAlarm);
  }
  if (answer && !ms.Bytes.empty()) SendMSDataToClientByAcCodeNative(ms, kReactChangesCode, DutyOfficerApps());
  return answer;
}

bool xSendInfoReactAlarm(TDM_44& DM, const TArrAlarmreactUpd* infAlarm, const TArrProgActionReact* arrUpd) {
  TWardexAlarmreactCtrl ctrl;
  return xSendInfoReactAlarm(DM, infAlarm, arrUpd, ctrl);
}

bool xGetReactCacheMS(TDM_44& DM, std::uint64_t Link, std::uint8_t version) {
  TKrnCacheAlarmreact* cache = KrnCacheAlarmreact();
  if (cache == nullptr) return false;
  TKrnMemoryStream snapshot;
  if (!cache->GetAllAlarmreacts4Halvek(version, DM.thrname, snapshot)) return false;
  SendMSDataToClientByLinkNative(snapshot, kReactSnapshotCode, Link, true);
  if (TKrnCacheReactexec* execs = KrnCacheReactexec()) {
    TKrnMemoryStream states;
    if (execs->GetAllState4Halvek(states)) SendMSDataToClientByLinkNative(states, kReactStatesCode, Link, true);
    TKrnMemoryStream online;
    if (execs->GetAllReactexec4Halvek(version, DM.thrname, false, online, &AlarmreactGetInfoUserFunc))
      SendMSDataToClientByLinkNative(online, kReactOnlineCode, Link, true);
  }
  return true;
}

}  // namespace qardoa::krn
