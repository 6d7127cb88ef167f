#include "kernel/dbops/reaction_set_action.h"

#include <cmath>

#include "kernel/dbops/reaction_operations.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/types/kernel_routines.h"

namespace qardoa::krn {

namespace {

bool IsCardWideAction(std::uint16_t Action) {
  return Action == 751 || Action == 752 || (Action >= 754 && Action <= 757) || Action == 1007;
}

}  // namespace

// pending: Database operations: alarms, reactions and customers (recording of reaction actions)
bool xSetActionReact(TDM_44& DM, TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm,
                     std::uint16_t action, std::uint32_t alarmId, std::int32_t execId, std::int32_t custId,
                     std::int32_t devId, std::int32_t idOper, std::uint32_t& idEvent, const std::string& comment,
                     TReactOrigin mode) {
  TKrnCacheAlarmreact* cache = KrnCacheAlarmreact();
  if (cache == nullptr) return false;
  const TReactCallbacks cb = LiveReactCallbacks(DM);
  if (action == 783 && (alarmId == 0 || custId >= 0 || devId >= 0)) {
    if (alarmId == 0 || cache->GetAlarmIdByCustIdAndDeviceIdAndExecId(custId, devId, execId, true) == 0) {
      if (!xSetActionReact(DM, arrUpd, arrInfoAlarm, 780, alarmId, execId, custId, devId, idOper, idEvent, comment,
                           mode))
        return false;
      alarmId = cache->GetAlarmIdByCustIdAndDeviceIdAndExecId(custId, devId, execId, true);
      if (alarmId == 0) return false;
    }
  }
  if (action == 780 || action == 1000) {
    const TDateTime local = KrnNow();
    const TDateTime utc = KrnLocalToUTC(local);
    const auto offset = static_cast<std::int32_t>(std::llround((local - utc) * 86400.0) / 60);
    return cache->Add(arrUpd, arrInfoAlarm, cb.Add, cb.Action, cb.Archive, cb.Event, cb.InfAlarm, cb.SetEvId, utc,
                      offset, alarmId, idEvent, custId, execId, idOper, devId, 0);
  }
  if (IsCardWideAction(action)) {
    return cache->MassSetAction(arrUpd, arrInfoAlarm, cb.Action, cb.Archive, cb.Event, cb.SetEvId, custId, devId,
                                action, idOper, idEvent, {}, mode, comment, action == 1007, action != 1007);
  }
  return cache->SetAction(arrUpd, arrInfoAlarm, cb.Action, cb.Archive, cb.Event, cb.SetEvId, alarmId, execId, action,
                          cb.AutoEnd, mode, idOper, comment);
}

// pending: Database operations: alarms, reactions and customers (recording of reaction actions)
void xImportAlarmGZ(TDM_44&) {}

}  // namespace qardoa::krn
