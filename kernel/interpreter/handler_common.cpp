#include <cstdint>
#include <string>

#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/arming_operations.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

namespace {
constexpr const char* kCrewCommandText = "Команда из моб.приложения/Веб-интерфейса";
}  // namespace

std::uint32_t AerCodeValue(const TKrnMsgHandlerRec& MHR) noexcept {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(MHR.AER) & 0xFFFFFFFFu);
}

PKrnConfigTreeNodeRec2 FrameNode(const TMHFrame& F, std::int32_t Id) {
  TkrnObjCh* cache = kc.load();
  return cache && Id >= 1 ? cache->Get_ObjectById(Id, F.DM.thrname) : nullptr;
}

void CrewCommandCase(TMHFrame& F, std::int32_t EventCode, std::int32_t CmdCode, bool ClassOnResend) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.IsGZActionInProgress = false;
  if (mhr.EventCode != EventCode || !mhr.IsOperatorCmdAnswer || mhr.CmdOrigin != 3) return;
  if (!xIsExistingAlarmByCustId(F.DM, mhr.cust_id, KrnPotNumToMask(2) + KrnPotNumToMask(4), 0)) return;
  const PKrnConfigTreeNodeRec2 dev = FrameNode(F, mhr.OP_id);
  std::string info;
  if (mhr.QueryCmdCode == CmdCode || mhr.QueryCmdCode == 61) {
    bool assigned = IsGZAssignedByCustId(F.DM, mhr.cust_id, info);
    if (!assigned) {
      info = kCrewCommandText;
      assigned = dev && dev->ObjInfo.LayoutA.GuardMode == 0;
    }
    if (assigned) {
      mhr.IsGZActionInProgress = true;
      mhr.CanDropGZAction = false;
    }
    F.EvText = info;
    if (!(dev && dev->ObjInfo.LayoutA.GuardMode == 1)) mhr.EventClass = 0x44000;
  } else if (mhr.QueryCmdCode == 4 &&
             (F.PrevPmCode == 18 || F.PrevPmCode == 73 || F.PrevPmCode == 212) &&
             (mhr.Cust_Status == 2 || mhr.Cust_Status == 3)) {
    mhr.CanDropGZAction = false;
    if (!IsGZAssignedByCustId(F.DM, mhr.cust_id, info)) info = kCrewCommandText;
    F.EvText = info;
    if (ClassOnResend) mhr.EventClass = 0x44000;
  }
}

}  // namespace qardoa::krn
