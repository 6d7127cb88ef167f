#include "kernel/dbops/device_state_derivation.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/card_info.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kDerivPanelType = 157;
constexpr std::int32_t kDerivLoopType = 162;

// Loops whose disarmed state counts as well as armed and alarm.
bool DerivCountsDisarmed(std::int32_t Subtype) {
  return Subtype == 1 || Subtype == 2 || Subtype == 9 || Subtype == 14;
}
// Round-the-clock loops: armed or in alarm only.
bool DerivCountsArmedOnly(std::int32_t Subtype) { return Subtype == 3 || Subtype == 4 || Subtype == 8; }

// The state derived from loops counted in alarm, armed and disarmed.
struct TDerivLoopCount {
  std::int32_t Alarm = 0;
  std::int32_t Armed = 0;
  std::int32_t Disarmed = 0;
  std::int32_t AlarmStateEx = 0;
};

}  // namespace

bool xGetMSlSZNewState(TDM_44& DM, std::int32_t OP_Id, std::int32_t CurCustState, std::int32_t& NewCustState,
                       std::int32_t& NewCustStateEx, std::int32_t& NewHWState, bool UseHWState,
                       bool CanResetAlarm) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  TDerivLoopCount n;
  bool anyLoop = false;
  for (const std::int32_t id : cache->Get_ChildsIdsByObjID(OP_Id, false, DM.thrname)) {
    TKrnConfigTreeNodeRec2 loop{};
    if (!cache->Get_ObjectById2(id, &loop, DM.thrname) || loop.objType != kDerivLoopType) continue;
    anyLoop = true;
    const std::int32_t state = UseHWState ? loop.state_hw : loop.State;
    const std::int32_t sub = loop.ObjSubtype;
    if (!DerivCountsDisarmed(sub) && !DerivCountsArmedOnly(sub)) continue;
    if (state == 2) {
      ++n.Armed;
    } else if (state == 7) {
      ++n.Alarm;
      n.AlarmStateEx = loop.state_ex;
    } else if (state == 3 && DerivCountsDisarmed(sub)) {
      ++n.Disarmed;
    }
  }
  NewHWState = 2;
  TKrnConfigTreeNodeRec2 panel{};
  if (cache->Get_ObjectById2(OP_Id, &panel, DM.thrname) && (panel.state_hw == 2 || panel.state_hw == 3))
    NewHWState = panel.state_hw;
  if (!anyLoop) return false;
  NewCustState = CurCustState;
  NewCustStateEx = 0;
  const bool keepAlarm = CurCustState == 7 && !CanResetAlarm;
  if (n.Alarm > 0) {
    NewCustState = 7;
    NewCustStateEx = n.AlarmStateEx;
  } else if (n.Disarmed > 0 || n.Armed == 0) {
    NewCustState = keepAlarm ? 7 : 3;
    NewCustStateEx = keepAlarm ? 48 : 0;
  } else {
    NewCustState = keepAlarm ? 7 : 2;
    NewCustStateEx = keepAlarm ? 49 : 0;
  }
  NewHWState = NewCustState;
  return true;
}

std::int32_t IsSarnixYOStateNormalized(TDM_44& DM, std::int32_t DevId, std::int32_t& newState,
                                       std::int32_t& NewXState, std::int32_t& NewHWState, bool CanDropAlarm) {
  TkrnObjCh* cache = kc.load();
  TKrnConfigTreeNodeRec2 dev{};
  if (cache == nullptr || !cache->Get_ObjectById2(DevId, &dev, DM.thrname) || dev.objType != kDerivPanelType ||
      !KrnObjIsActive(dev.isActive))
    return 0;
  std::int32_t cardState = 0, cardStateEx = 0;
  TDateTime cardAt = 0;
  if (!xGetCustStatusInfo(DM, dev.cust_id, cardState, cardStateEx, cardAt)) return 0;
  TDerivLoopCount n;
  bool newerLoop = false;
  for (const std::int32_t id : cache->Get_ChildsIdsByObjID(DevId, false, DM.thrname)) {
    TKrnConfigTreeNodeRec2 loop{};
    if (!cache->Get_ObjectById2(id, &loop, DM.thrname) || loop.objType != kDerivLoopType ||
        !KrnObjIsActive(loop.isActive) || !IsStateBitInTable(loop.ObjSubtype, true))
      continue;
    std::int32_t s = 0, ex = 0;
    TDateTime at = 0;
    if (!xGetCustStatusInfo(DM, loop.cust_id, s, ex, at)) continue;
    if (s == 7) {
      ++n.Alarm;
      n.AlarmStateEx = ex;
    } else if (s == 2) {
      ++n.Armed;
    } else {
      ++n.Disarmed;
    }
    if (at > cardAt) newerLoop = true;
  }
  NewHWState = -1;
  std::int32_t derived = 2, derivedEx = 0;
  if (n.Alarm > 0) {
    derived = 7;
    derivedEx = n.AlarmStateEx;
  } else if (n.Disarmed > 0 || n.Armed == 0) {
    derived = 3;
  }
  std::int32_t result = 0;
  const bool mayLeaveAlarm = CanDropAlarm || cardState != 7;
  if ((cardState != derived && (mayLeaveAlarm || (newerLoop && derived != 7))) ||
      (cardState == derived && cardStateEx != derivedEx)) {
    result |= kSarnixCardStateChanges;
    newState = derived;
    NewXState = derivedEx;
  }
  if ((result & kSarnixCardStateChanges) != 0 || (dev.State != derived && mayLeaveAlarm)) {
    result |= kSarnixDeviceStateChanges;
    newState = derived;
    NewXState = derivedEx;
    NewHWState = derived;
  }
  return result;
}

std::int32_t xGetPMCodeCount(TDM_44& DM, std::int32_t DevId, std::int32_t Code) {
  try {
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return -1;
    std::int32_t count = 0;
    {
      const SyncWriteGuard guard(cache->Store().Lock(), "xGetPMCodeCount");
      const PKrnConfigTreeNodeRec2 node = cache->iGet_ObjectById(DevId);
      if (!node) return -1;
      count = NodeLoad(node->LastPmCode) == Code ? NodeLoad(node->LastPMCodeCount) + 1 : 1;
      NodeStore(node->LastPMCodeCount, count);
      NodeStore(node->LastPmCode, Code);
    }
    KrnQueueQuery(Format("update objects_states set LastPMCode=%d,PMCodeRepeatCount=%d where id=%d", Code, count,
                         DevId));
    return count;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetPMCodeCount"), E.what());
    return -1;
  }
}

bool xIsNewPPK(TDM_44& DM, std::int32_t OP_Id, std::int32_t& PPK_Protokol) {
  PPK_Protokol = -1;
  try {
    std::string data;
    if (DM.StartTransaction(DM.xROQuery)) {
      DM.Exec_Query(DM.xROQuery, Format("select data from objects_properties where id=%d", OP_Id), true, false);
      if (!DM.xROQuery.Eof()) data = DM.xROQuery.Field(0).AsString();
      DM.CommitTransaction(DM.xROQuery);
    }
    const std::string text = GetTagValue(data, "PROTOCOL");
    std::size_t used = 0;
    const std::int32_t value = text.empty() ? 0 : std::stoi(text, &used);
    if (text.empty() || used != text.size()) return false;
    PPK_Protokol = value;
    return PPK_Protokol == 1;
  } catch (const std::invalid_argument&) {
    return false;
  } catch (const std::out_of_range&) {
    return false;
  } catch (const std::exception& E) {
    DM.CommitTransaction(DM.xROQuery);
    KrnLogError(DM.ThreadPlace("xIsNewPPK"), E.what());
    return false;
  }
}

}  // namespace qardoa::krn
