#include "kernel/dbops/reaction_action_recording.h"

#include <cmath>
#include <exception>

#include "framework/base/format.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/crew_operations.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/types/kernel_routines.h"

namespace qardoa::krn {

namespace {

constexpr std::uint16_t kCrewCalled = 780;
constexpr std::uint16_t kAssignedToReact = 1000;
constexpr std::uint16_t kCrewArrived = 783;
constexpr std::uint16_t kCrewCallCancelled = 2016;
constexpr std::uint16_t kDecisionOnGuard = 756;
constexpr std::uint16_t kDecision = 1007;
constexpr std::int32_t kCrewAssignment = 2015;
constexpr std::int32_t kOperatorActionClass = 0x40100000;

bool IsCardWideAction(std::uint16_t Action) {
  return Action == 751 || Action == 752 || (Action >= 754 && Action <= 757) || Action == kDecision;
}

// The crew's car gets the assignment event, by the kernel's object or the operator.
void QueueCrewAssignment(TDM_44& DM, std::int32_t ExecId, std::int32_t CustId, std::int32_t OperId) {
  const std::int32_t car = xGetCarIdByGzId(DM, ExecId);
  if (car == -1) return;
  const bool byKernel = OperId == -1;
  KrnQueueLogEvent(car, byKernel ? KrnAppObjId.load() : OperId, kCrewAssignment, InternalEventMsgId,
                   byKernel ? 0 : kOperatorActionClass, CustId, -1, "", KrnNow(), 0);
}

}  // namespace

std::int32_t ReactTimeOffsetMinutes() {
  const TDateTime local = KrnNow();
  const std::int64_t seconds = std::llround((local - KrnLocalToUTC(local)) * 86400.0);
  return static_cast<std::int32_t>(seconds / 60);
}

// pending: Database operations: alarms, reactions and customers (reaction writers)
TReactDbRoutines ReactDbRoutines(TDM_44&) {
  TReactDbRoutines r;
  r.AddAlarm = [](std::uint32_t idAlarm, std::int32_t idExec, std::int32_t idCust, std::int32_t idDevice, TDateTime,
                  std::int32_t) {
    NotePendingCall("ReactAlarmRowWriter", {idAlarm, idExec, idCust, idDevice});
    return PendingAnswer("ReactAlarmRowWriter", 1).Value != 0;
  };
  r.AddAction = [](std::uint32_t idAlarm, std::int32_t idExec, std::int32_t idOper, TDateTime dt, std::int32_t,
                   std::uint16_t code, const std::string& comment, std::int32_t& idAction) {
    NotePendingCall("ReactActionWriter", {idAlarm, idExec, idOper, code, std::llround(dt * 86'400'000.0)}, comment);
    idAction = static_cast<std::int32_t>(PendingAnswer("ReactActionWriter", 1).Value);
    return idAction != -1;
  };
  r.Archive = [](std::int32_t& idRecord, std::uint32_t idAlarm, std::int32_t idExec) {
    NotePendingCall("ReactArchiveHook", {idAlarm, idExec});
    idRecord = 0;
    return false;
  };
  r.SmartUpdateAlarm = [](std::uint32_t& alarmid, std::int32_t reactId, std::int32_t custId, std::int32_t deviceId,
                          std::uint16_t action, std::int32_t operId, const std::string& comment,
                          std::uint32_t& eventId, bool updAlarm, std::uint32_t) {
    NotePendingCall("xReactSmartUpdateAlarm", {alarmid, reactId, custId, deviceId, action, operId, updAlarm}, comment);
    if (alarmid == 0) alarmid = static_cast<std::uint32_t>(PendingAnswer("xReactSmartUpdateAlarm", 0).Value);
    eventId = alarmid;
    return true;
  };
  r.GetInfoAlarm = [](bool, std::uint32_t alarmid, TDateTime&, std::int32_t&, std::int32_t) {
    NotePendingCall("xReactGetInfoAlarm", {alarmid});
    return true;
  };
  r.SetActionEventId = [](std::int32_t idAction, std::uint32_t idEvent) {
    NotePendingCall("ReactActionEventIdUpdater", {idAction, idEvent});
    return true;
  };
  r.AutoEndAlarm = [](std::uint32_t idAlarm, std::int32_t idExec, std::uint16_t typeAction, TDateTime) {
    NotePendingCall("xReactAutoEndAlarm", {idAlarm, idExec, typeAction});
  };
  return r;
}

bool xSetActionReact(TDM_44& DM, TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm, std::uint16_t Action,
                     std::uint32_t AlarmId, std::int32_t ExecId, std::int32_t CustId, std::int32_t DeviceId,
                     std::int32_t OperId, std::uint32_t& EventId, const std::string& Comment, std::uint8_t Mode) {
  bool result = false;
  try {
    TKrnCacheAlarmreact* cache = KrnCacheAlarmreact();
    if (cache == nullptr) return false;
    if (AlarmId == 0 && Action == kCrewCallCancelled) return false;
    if (Action == kCrewArrived) {
      const bool byCardOrDevice = CustId >= 0 || DeviceId >= 0;
      if (AlarmId == 0 ||
          (byCardOrDevice && cache->GetAlarmIdByCustIdAndDeviceIdAndExecId(CustId, DeviceId, ExecId, true) == 0)) {
        if (!xSetActionReact(DM, arrUpd, arrInfoAlarm, kCrewCalled, AlarmId, ExecId, CustId, DeviceId, OperId, EventId,
                             Comment, Mode))
          return false;
        AlarmId = cache->GetAlarmIdByCustIdAndDeviceIdAndExecId(CustId, DeviceId, ExecId, true);
        if (AlarmId == 0) return false;
      }
    }
    const TReactDbRoutines r = ReactDbRoutines(DM);
    if (Action == kCrewCalled || Action == kAssignedToReact) {
      result = cache->Add(arrUpd, arrInfoAlarm, r.AddAlarm, r.AddAction, r.Archive, r.SmartUpdateAlarm,
                          r.GetInfoAlarm, r.SetActionEventId, KrnLocalToUTC(KrnNow()), ReactTimeOffsetMinutes(), AlarmId,
                          EventId, CustId, ExecId, OperId, DeviceId, 0);
      if (result && Action == kCrewCalled) QueueCrewAssignment(DM, ExecId, CustId, OperId);
      return result;
    }
    if (IsCardWideAction(Action)) {
      if (CustId <= 0 && DeviceId <= 0 && AlarmId != 0 && ExecId > 0) {
        if (const std::optional<TAlarmreact> alarm = cache->Get(AlarmId)) {
          CustId = alarm->idCust;
          DeviceId = alarm->idDevice;
        }
      }
      const bool decision = Action == kDecision;
      result = cache->MassSetAction(arrUpd, arrInfoAlarm, r.AddAction, r.Archive, r.SmartUpdateAlarm,
                                    r.SetActionEventId, CustId, DeviceId, Action, OperId, EventId, nullptr, Mode,
                                    Comment, decision, !decision);
      if (Action == kDecisionOnGuard &&
          xSetActionReact(DM, arrUpd, arrInfoAlarm, kDecision, AlarmId, ExecId, CustId, DeviceId, OperId, EventId,
                          Comment, Mode))
        result = true;
      return result;
    }
    result = cache->SetAction(arrUpd, arrInfoAlarm, r.AddAction, r.Archive, r.SmartUpdateAlarm, r.SetActionEventId,
                              AlarmId, ExecId, Action, r.AutoEndAlarm, Mode, OperId, Comment);
    return result;
  } catch (const std::exception& E) {
    KrnLogError(Format("Трэд(%s) Функция(TDM_44.xSetActionReact(typeAction = %d): ", DM.thrname, Action), E.what());
    return result;
  }
}

}  // namespace qardoa::krn
