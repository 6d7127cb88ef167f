#include "kernel/dbops/reaction_action_recording.h"

#include <cmath>
#include <exception>

#include "framework/base/format.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/crew_operations.h"
#include "kernel/dbops/reaction_operations.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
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
constexpr std::int32_t kAssignmentByOperatorClass = 0x40100000;

bool IsCardWideAction(std::uint16_t Action) {
  return Action == 751 || Action == 752 || (Action >= 754 && Action <= 757) || Action == kDecision;
}

// The crew's car gets the assignment event, by the kernel's object or the operator.
void QueueCrewAssignment(TDM_44& DM, std::int32_t ExecId, std::int32_t CustId, std::int32_t OperId) {
  const std::int32_t car = xGetCarIdByGzId(DM, ExecId);
  if (car == -1) return;
  const bool byKernel = OperId == -1;
  KrnQueueLogEvent(car, byKernel ? KrnAppObjId.load() : OperId, kCrewAssignment, InternalEventMsgId,
                   byKernel ? 0 : kAssignmentByOperatorClass, CustId, -1, "", KrnNow(), 0);
}

}  // namespace

std::int32_t ReactTimeOffsetMinutes() {
  const TDateTime local = KrnNow();
  const std::int64_t seconds = std::llround((local - KrnLocalToUTC(local)) * 86400.0);
  return static_cast<std::int32_t>(seconds / 60);
}

bool xSetActionReact(TDM_44& DM, TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm, std::uint16_t Action,
                     std::uint32_t AlarmId, std::int32_t ExecId, std::int32_t CustId, std::int32_t DeviceId,
                     std::int32_t OperId, std::uint32_t& EventId, const std::string& Comment, TReactOrigin Mode) {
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
    const TReactCallbacks r = LiveReactCallbacks(DM);
    if (Action == kCrewCalled || Action == kAssignedToReact) {
      result = cache->Add(arrUpd, arrInfoAlarm, r.Add, r.Action, r.Archive, r.Event, r.InfAlarm, r.SetEvId,
                          KrnLocalToUTC(KrnNow()), ReactTimeOffsetMinutes(), AlarmId, EventId, CustId, ExecId, OperId,
                          DeviceId, 0);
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
      result = cache->MassSetAction(arrUpd, arrInfoAlarm, r.Action, r.Archive, r.Event, r.SetEvId, CustId, DeviceId,
                                    Action, OperId, EventId, nullptr, Mode, Comment, decision, !decision);
      if (Action == kDecisionOnGuard && xSetActionReact(DM, arrUpd, arrInfoAlarm, kDecision, AlarmId, ExecId, CustId,
                                                        DeviceId, OperId, EventId, Comment, Mode))
        result = true;
      return result;
    }
    result = cache->SetAction(arrUpd, arrInfoAlarm, r.Action, r.Archive, r.Event, r.SetEvId, AlarmId, ExecId, Action,
                              r.AutoEnd, Mode, OperId, Comment);
    return result;
  } catch (const std::exception& E) {
    KrnLogError(Format("Трэд(%s) Функция(TDM_44.xSetActionReact(typeAction = %d): ", DM.thrname, Action), E.what());
    return result;
  }
}

}  // namespace qardoa::krn
